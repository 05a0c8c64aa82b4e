#pragma once

// Colours of a note in the dark reading mode. Every colour the author chose keeps its hue and
// saturation; only its lightness is turned round, so red text stays red and a pale yellow
// highlight becomes a deep yellow one. Pictures are not colours and are left alone.
//
// The rule, in HSL, with l the lightness (0 to 1) and lt, lb those of kDarkNoteText and
// kDarkNoteBackground:
// - A text colour becomes lightness (1 - l) * lt: black text is the dark mode's own text
//   colour. When the result reads below 4.5:1 against the background under it, its lightness
//   is raised (same hue and saturation) to the least value that reaches 4.5:1.
// - A background colour (of a run, a paragraph or the whole note) becomes lightness
//   lb + (1 - l) * (1 - lb): a white page is the dark mode's own background. When
//   kDarkNoteText reads below 4.5:1 on the result, its lightness is lowered to the greatest
//   value that reaches 4.5:1.
// Both mappings are pure; the results are rounded to 8-bit channels before contrast is judged,
// so the guarantee holds for the colour actually drawn.
#include <cstdint>

namespace brenquil {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The note's background and default text colour in the dark mode: neutral greys, so that a
// page the author left white or black looks like a page the author did not colour at all.
inline constexpr Rgb kDarkNoteBackground{0x1e, 0x1e, 0x1e};
inline constexpr Rgb kDarkNoteText{0xd4, 0xd4, 0xd4};

// The contrast every mapped colour reaches against what it is drawn with.
inline constexpr double kDarkMinimumContrast = 4.5;

// sRGB relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(Rgb colour);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 (equal) to 21 (black on white).
double ContrastRatio(Rgb a, Rgb b);

// The dark-mode colour of text the author coloured `authored`, to be drawn on `under` (the
// mapped background of its run or paragraph when it has one). Reaches kDarkMinimumContrast
// against `under` whenever any colour of its hue and saturation can; white otherwise.
Rgb DarkTextColour(Rgb authored, Rgb under = kDarkNoteBackground);

// The dark-mode colour of a background the author painted `authored`. kDarkNoteText always
// reaches kDarkMinimumContrast on it.
Rgb DarkBackgroundColour(Rgb authored);

}  // namespace brenquil
