#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "reading/core/dark_colours.h"

namespace brenquil {
namespace {

Rgb Hex(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::string Name(Rgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
  return s;
}

// Hue in degrees and chroma, worked out here rather than borrowed from the code under test.
struct HueChroma {
  double hue, chroma;
};
HueChroma HueOf(Rgb c) {
  const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  const double hi = std::max({r, g, b}), chroma = hi - std::min({r, g, b});
  if (chroma == 0) return {0, 0};
  double h = hi == r ? (g - b) / chroma : hi == g ? 2 + (b - r) / chroma : 4 + (r - g) / chroma;
  return {std::fmod(h * 60 + 360, 360), chroma};
}
double HueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

TEST(Contrast, KnownRatios) {
  EXPECT_DOUBLE_EQ(RelativeLuminance(Hex(0x000000)), 0.0);
  EXPECT_DOUBLE_EQ(RelativeLuminance(Hex(0xffffff)), 1.0);
  EXPECT_NEAR(ContrastRatio(Hex(0x000000), Hex(0xffffff)), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Hex(0xffffff), Hex(0x000000)), 21.0, 1e-9);  // order does not matter
  EXPECT_NEAR(ContrastRatio(Hex(0x777777), Hex(0xffffff)), 4.48, 0.01);  // just under 4.5:1
  EXPECT_NEAR(ContrastRatio(Hex(0x767676), Hex(0xffffff)), 4.54, 0.01);  // just over
  EXPECT_NEAR(RelativeLuminance(Hex(0xff0000)), 0.2126, 1e-9);
  EXPECT_GE(ContrastRatio(kDarkNoteText, kDarkNoteBackground), 7.0);  // the default pair reads easily
}

// Expected colours worked out apart from this code (HSL with the rule in dark_colours.h, the
// threshold found by a fine search), written down here.
struct ColourRow {
  const char* name;
  std::uint32_t authored, text, background;
};
const ColourRow kColourRows[] = {
    {"black", 0x000000, 0xd4d4d4, 0x5c5c5c},  // text: the dark mode's own text colour
    {"white", 0xffffff, 0x858585, 0x1e1e1e},  // background: the dark mode's own background
    {"red", 0xff0000, 0xff2e2e, 0xbc0000},
    {"green", 0x00ff00, 0x00d400, 0x006c00},
    {"blue", 0x0000ff, 0x7474ff, 0x1e1eff},
    {"yellow", 0xffff00, 0xd4d400, 0x5f5f00},
    {"navy_link", 0x1a3c8c, 0x5982e0, 0x2454c4},
    {"mid_grey", 0x808080, 0x858585, 0x5c5c5c},
    {"light_grey", 0xd0d0d0, 0x858585, 0x474747},
};

class DarkColours : public testing::TestWithParam<ColourRow> {};

TEST_P(DarkColours, TextIsRemappedReadablyInItsHue) {
  const ColourRow& row = GetParam();
  const Rgb out = DarkTextColour(Hex(row.authored));
  EXPECT_EQ(Name(out), Name(Hex(row.text)));
  EXPECT_GE(ContrastRatio(out, kDarkNoteBackground), kDarkMinimumContrast);
  EXPECT_GT(RelativeLuminance(out), RelativeLuminance(kDarkNoteBackground));
  const HueChroma in = HueOf(Hex(row.authored)), mapped = HueOf(out);
  if (in.chroma > 0) {
    EXPECT_LE(HueDistance(in.hue, mapped.hue), 1.0) << Name(out);
  } else {
    EXPECT_EQ(mapped.chroma, 0) << "a grey stays grey";
  }
}

TEST_P(DarkColours, BackgroundIsRemappedUnderTheTextInItsHue) {
  const ColourRow& row = GetParam();
  const Rgb out = DarkBackgroundColour(Hex(row.authored));
  EXPECT_EQ(Name(out), Name(Hex(row.background)));
  EXPECT_GE(ContrastRatio(kDarkNoteText, out), kDarkMinimumContrast);
  EXPECT_LT(RelativeLuminance(out), RelativeLuminance(kDarkNoteText));
  // Text mapped onto it reads too.
  const Rgb text = DarkTextColour(Hex(row.authored), out);
  EXPECT_GE(ContrastRatio(text, out), kDarkMinimumContrast) << Name(text) << " on " << Name(out);
  const HueChroma in = HueOf(Hex(row.authored)), mapped = HueOf(out);
  if (in.chroma > 0) {
    EXPECT_LE(HueDistance(in.hue, mapped.hue), 1.0) << Name(out);
  } else {
    EXPECT_EQ(mapped.chroma, 0) << "a grey stays grey";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DarkColours, testing::ValuesIn(kColourRows),
                         [](const testing::TestParamInfo<ColourRow>& row) { return std::string(row.param.name); });

// Every colour, not just the table's: a coarse sweep of the cube with the same guarantees, and
// the order of lightness turned round for colours the contrast floor leaves alone.
TEST(DarkColours, EverySampledColourReadsAndKeepsItsHue) {
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        const Rgb in{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        const Rgb text = DarkTextColour(in), back = DarkBackgroundColour(in);
        ASSERT_GE(ContrastRatio(text, kDarkNoteBackground), kDarkMinimumContrast) << Name(in);
        ASSERT_GE(ContrastRatio(kDarkNoteText, back), kDarkMinimumContrast) << Name(in);
        const HueChroma h = HueOf(in);
        // Rounding to 8 bits moves the hue of a faint colour more; only clear colours are held to it.
        if (h.chroma >= 0.2) {
          for (const Rgb out : {text, back}) {
            const HueChroma o = HueOf(out);
            if (o.chroma >= 0.1) {
              EXPECT_LE(HueDistance(h.hue, o.hue), 3.0) << Name(in) << " -> " << Name(out);
            }
          }
        }
      }
}

TEST(DarkColours, LighterAuthoredBackgroundsBecomeDarker) {
  // Lightness order is reversed (below the contrast limit), so a pale highlight on white stays
  // distinct from the page.
  const Rgb page = DarkBackgroundColour(Hex(0xffffff));
  const Rgb paleBlue = DarkBackgroundColour(Hex(0xccccff));
  const Rgb blue = DarkBackgroundColour(Hex(0x9999ff));
  const auto lightness = [](Rgb c) { return std::max({c.r, c.g, c.b}) + std::min({c.r, c.g, c.b}); };
  EXPECT_LT(lightness(page), lightness(paleBlue));
  EXPECT_LT(lightness(paleBlue), lightness(blue));
}

TEST(DarkColours, TextOnALightAuthoredBackgroundIsLightenedFurther) {
  const Rgb under = DarkBackgroundColour(Hex(0x000080));  // navy behind white text becomes light
  const Rgb onPage = DarkTextColour(Hex(0xffffff));
  const Rgb onNavy = DarkTextColour(Hex(0xffffff), under);
  EXPECT_LT(ContrastRatio(onPage, under), kDarkMinimumContrast) << "the case this guards";
  EXPECT_GE(ContrastRatio(onNavy, under), kDarkMinimumContrast);
}

}  // namespace
}  // namespace brenquil
