#pragma once

#include <QPixmap>
#include <array>

namespace brenquil {

// The pictures we draw ourselves: the 16x16 image list of the buttons and the tree, the back
// and forward buttons' glyphs, and the maker's logo.
std::array<QPixmap, 15> DrawImageList();
std::array<QPixmap, 2> DrawStepGlyphs();
QPixmap DrawLogo();

}  // namespace brenquil
