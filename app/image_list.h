#pragma once

#include <QPixmap>
#include <array>

namespace brenquil {

// The pictures we draw ourselves: the 16x16 image list of the buttons and the tree, the
// maker's logo and the icon shown before a scheme sets one.
std::array<QPixmap, 15> DrawImageList();
QPixmap DrawLogo();
QPixmap DrawDefaultIcon(int size);

}  // namespace brenquil
