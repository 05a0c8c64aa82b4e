/*
 * Checks ComputeFrameLayout, the window-size helpers and the scheme settings text against fixed
 * expected numbers. Each layout test sets only the FrameInput fields it needs, leaves the rest at
 * their defaults, and compares selected FrameLayout fields. Table-driven tests loop over rows, and
 * SchemeSettings is checked both by a format-then-parse round trip and by parsing hand-written
 * text.
 */
#include <gtest/gtest.h>

#include "skin/core/frame_layout.h"
#include "skin/core/scheme_settings.h"

namespace brenquil {
namespace {

TEST(FrameLayout, WideTopPanel) {
  FrameInput in;
  in.panelTopWidth = 1280;
  in.panelTopHeight = 49;
  in.titleHeight = 16;
  in.titleWidth = 100;
  const FrameLayout f = ComputeFrameLayout(in);
  EXPECT_EQ(f.buttonMinLeft, 1218);
  EXPECT_EQ(f.buttonMaxLeft, 1236);
  EXPECT_EQ(f.buttonCloseLeft, 1252);
  EXPECT_EQ(f.iconSize, 41);
  EXPECT_EQ(f.labelTOPCWidth, 1180);
  EXPECT_EQ(f.labelTOPRLeft, 1230);
  EXPECT_EQ(f.labelRTLeft, 1275);
  EXPECT_EQ(f.labelRTHeight, 44);
  EXPECT_EQ(f.labelLTHeight, 44);
  EXPECT_EQ(f.title.top, 25);
  // With a 1280 top panel this expects 640 - 100 = 540.
  EXPECT_EQ(f.title.left, 1280 / 2 - 50 - 50);
}

TEST(FrameLayout, LogoTopRows) {
  const struct {
    int topHeight, logoTop;
  } rows[] = {{49, 25}, {30, 9}};  // 30: a = 6 < c = 7, so c + 2
  for (const auto& r : rows) {
    FrameInput in;
    in.panelTopHeight = r.topHeight;
    const FrameLayout f = ComputeFrameLayout(in);
    // Streaming the row's height into the message shows which row failed.
    EXPECT_EQ(f.logo.top, r.logoTop) << r.topHeight;
    EXPECT_EQ(f.logoButton.top, r.logoTop - 1);
    // panelTopWidth keeps its FrameInput default here, so the expectation follows that default.
    EXPECT_EQ(f.logo.left, in.panelTopWidth - 150 - 100);
  }
}

TEST(FrameLayout, BottomAndSideGrips) {
  FrameInput in;
  in.panelBottomHeight = 41;
  in.panelBottomWidth = 1000;
  in.panelLeftHeight = 600;
  in.panelRightWidth = 41;
  in.panelRightHeight = 600;
  const FrameLayout f = ComputeFrameLayout(in);
  EXPECT_EQ(f.bottomGripTop, 36);
  EXPECT_EQ(f.labelLBHeight, 36);
  EXPECT_EQ(f.labelRBHeight, 36);
  EXPECT_EQ(f.labelRBLeft, 995);
  EXPECT_EQ(f.labelBottomCWidth, 900);
  EXPECT_EQ(f.labelBottomRLeft, 950);
  EXPECT_EQ(f.labelLHeight, 600);
  EXPECT_EQ(f.labelRLeft, 36);
  EXPECT_EQ(f.labelRHeight, 600);
}

TEST(FrameLayout, WindowSizeLimits) {
  const struct {
    FrameSize requested, minimum, work, expected;
  } rows[] = {
      {{3000, 2000}, {0, 0}, {1920, 1040}, {1920, 1040}},
      {{800, 600}, {0, 0}, {1920, 1040}, {800, 600}},
      {{3000, 100}, {0, 200}, {1920, 1040}, {3000, 200}},  // a raised height skips the work-area limit
      {{10, 2000}, {50, 0}, {1920, 1040}, {50, 1040}},
  };
  // In row one, both sides are cut to the work area. In row four, width 10 is raised to the
  // minimum 50 and height 2000 is cut to 1040.
  for (const auto& r : rows) {
    const FrameSize s = LimitWindowSize(r.requested, r.minimum, r.work);
    EXPECT_EQ(s.width, r.expected.width);
    EXPECT_EQ(s.height, r.expected.height);
  }
  // A 1400 argument gives a 1280 by 720 startup size.
  EXPECT_EQ(StartupWindowSize(1400).width, 1280);
  EXPECT_EQ(StartupWindowSize(1400).height, 720);
  EXPECT_EQ(DefaultListWidth(1280), 284);
  EXPECT_EQ(DefaultListWidth(1000), 222);
}

TEST(SchemeSettings, RoundTripAndReadingRules) {
  // The design sizes are copied and only index 2 is changed, so the round trip shows a changed
  // value surviving.
  std::array<int, 12> sizes = kDesignSizes;
  sizes[2] = 60;
  std::array<bool, 15> pictures{};
  pictures[1] = true;  // ExeTL only
  const std::string text = FormatSchemeSettings("Blue", sizes, pictures);
  // Substring searches pin exact key order and CRLF line endings inside the section.
  EXPECT_NE(text.find("[Window]\r\nCaption=Blue\r\nExeTLw=137\r\n"), std::string::npos);
  // Only the picture flag that is set is written, and a blank line ends the section.
  EXPECT_NE(text.find("[WindowTu]\r\nExeTL=1\r\n\r\n"), std::string::npos);
  const SchemeSettings s = ParseSchemeSettings(text);
  EXPECT_EQ(s.sizes[2], 60);
  EXPECT_TRUE(s.pictures[1]);
  EXPECT_FALSE(s.pictures[0]);

  // When all picture flags are false, no WindowTu section is written.
  EXPECT_EQ(FormatSchemeSettings("x", sizes, {}).find("WindowTu"), std::string::npos);
  // Section and key names match regardless of case, since "exetlw" under "[window]" fills
  // sizes[0]. "abc" leaves sizes[2] empty, "0x20" reads as 32, and "ExeICO=x" leaves pictures[0]
  // false.
  const SchemeSettings odd = ParseSchemeSettings("[window]\r\nExeTW=abc\r\nexetlw=5\r\nExeLW=0x20\r\n[WindowTu]\r\nExeICO=x\r\n");
  EXPECT_EQ(odd.sizes[2], std::nullopt);
  EXPECT_EQ(odd.sizes[0], 5);
  EXPECT_EQ(odd.sizes[8], 32);
  EXPECT_FALSE(odd.pictures[0]);
}

}  // namespace
}  // namespace brenquil
