#pragma once

#include <QPixmap>
#include <array>

namespace brenquil {

// The pictures we draw ourselves: the 16x16 image list of the buttons and the tree, and the
// maker's logo.
std::array<QPixmap, 15> DrawImageList();
QPixmap DrawLogo();

}  // namespace brenquil
