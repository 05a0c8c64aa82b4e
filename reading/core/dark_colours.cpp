/*
 * Maps author colours into dark mode by converting sRGB bytes to HSL, rewriting only the
 * lightness, and converting back. Text and background each get an inverted lightness. When the
 * WCAG-style contrast test fails on the rounded colour, Bisect searches lightness between the
 * failing value and a passing end.
 */
#include "reading/core/dark_colours.h"

#include <algorithm>
#include <cmath>

namespace brenquil {
namespace {

struct Hsl {
  double h = 0;  // degrees, 0 to 360
  double s = 0;
  double l = 0;
};

double Channel(std::uint8_t v) { return v / 255.0; }

// Clamps to 0–1 and rounds to the nearest byte: 0.5 gives 127.5, which rounds to 128.
std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

Hsl ToHsl(Rgb c) {
  const double r = Channel(c.r), g = Channel(c.g), b = Channel(c.b);
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  const double chroma = hi - lo;
  Hsl out;
  out.l = (hi + lo) / 2;
  // With no chroma the division below would be by zero, so greys return h = 0 and s = 0 with only
  // the lightness set.
  if (chroma == 0) return out;  // a grey: no hue, no saturation
  out.s = chroma / (1 - std::abs(2 * out.l - 1));
  double sector;
  // Sector is the hue in sixths of the circle, and the fmod keeps the red case in [0, 6). Pure
  // blue (0, 0, 1) takes the last branch: (0 - 0) / 1 + 4 = 4, which gives 240°.
  if (hi == r)
    sector = std::fmod((g - b) / chroma + 6, 6);
  else if (hi == g)
    sector = (b - r) / chroma + 2;
  else
    sector = (r - g) / chroma + 4;
  out.h = sector * 60;
  return out;
}

Rgb ToRgb(const Hsl& c) {
  const double chroma = (1 - std::abs(2 * c.l - 1)) * c.s;
  const double sector = c.h / 60;
  const double x = chroma * (1 - std::abs(std::fmod(sector, 2) - 1));
  double r = 0, g = 0, b = 0;
  // A hue of 360 gives sector 6, and 6 % 6 = 0 puts it in the red case alongside 0°.
  switch (static_cast<int>(sector) % 6) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  // m lifts all three channels so their middle value lands on the wanted lightness.
  const double m = c.l - chroma / 2;
  return {Byte(r + m), Byte(g + m), Byte(b + m)};
}

double Linear(std::uint8_t v) {
  const double c = Channel(v);
  // Undoes the sRGB transfer curve: a linear segment up to 0.04045 and a 2.4 power curve above it.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Every channel grows with lightness at fixed hue and saturation, and so does luminance; the
// bisection below relies on it. `good` holds at `yes` and fails at `no`; the result is the
// colour nearest to `no` where it still holds.
template <typename Good>
Rgb Bisect(Hsl colour, double no, double yes, Good good) {
  // Each step halves the interval, so after 40 steps it is 2^-40 of its start. `yes` always keeps
  // a lightness where `good` held or the starting end, and it is what gets returned.
  for (int i = 0; i < 40; ++i) {
    colour.l = (no + yes) / 2;
    (good(ToRgb(colour)) ? yes : no) = colour.l;
  }
  colour.l = yes;
  return ToRgb(colour);
}

double Lightness(Rgb c) { return ToHsl(c).l; }

}  // namespace

double RelativeLuminance(Rgb c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb DarkTextColour(Rgb authored, Rgb under) {
  Hsl c = ToHsl(authored);
  // White text (l = 1) becomes lightness 0. Black text (l = 0) becomes 0xd4/255 ≈ 0.831, and with
  // s = 0 that is kDarkNoteText itself.
  c.l = (1 - c.l) * Lightness(kDarkNoteText);
  const auto readable = [&](Rgb t) {
    // The text must also be at least as luminous as what is under it, so the result is light on
    // dark and never dark on light.
    return ContrastRatio(t, under) >= kDarkMinimumContrast && RelativeLuminance(t) >= RelativeLuminance(under);
  };
  const Rgb mapped = ToRgb(c);
  if (readable(mapped)) return mapped;
  Hsl white = c;
  white.l = 1;
  if (!readable(ToRgb(white))) return {255, 255, 255};
  return Bisect(c, c.l, 1.0, readable);
}

Rgb DarkBackgroundColour(Rgb authored) {
  Hsl c = ToHsl(authored);
  const double floor = Lightness(kDarkNoteBackground);
  // The floor is 0x1e/255 ≈ 0.118. A white page (l = 1) maps to that floor, which with s = 0 is
  // kDarkNoteBackground. Black (l = 0) maps to 1.0.
  c.l = floor + (1 - c.l) * (1 - floor);
  const auto readable = [](Rgb b) {
    return ContrastRatio(kDarkNoteText, b) >= kDarkMinimumContrast &&
           RelativeLuminance(b) <= RelativeLuminance(kDarkNoteText);
  };
  const Rgb mapped = ToRgb(c);
  if (readable(mapped)) return mapped;
  // The search runs from the mapped lightness, which failed, down toward 0, so it finds the
  // brightest background that still passes.
  return Bisect(c, c.l, 0.0, readable);
}

}  // namespace brenquil
