#pragma once

#include <algorithm>

namespace brenquil {

// The sizes the frame layout reads, as they stand when a resize is requested.
struct FrameInput {
  int panelTopWidth = 971, panelTopHeight = 49;
  int panelBottomWidth = 971, panelBottomHeight = 41;
  int panelLeftHeight = 446;
  int panelRightWidth = 41, panelRightHeight = 446;
  int labelTOPLWidth = 50, labelTOPCHeight = 5;
  int labelBottomLWidth = 50, labelBottomLHeight = 5;
  int labelRWidth = 5, labelRTWidth = 5, labelLBWidth = 5;
  int titleWidth = 0, titleHeight = 16;
  int logoWidth = 150, logoHeight = 16;
  int stepButtonWidth = 19, stepButtonHeight = 19;  // back and forward, as big as the other buttons
};

struct FramePoint {
  int left = 0, top = 0;
};

// Where the buttons, the icon, the grips, the title and the logo go. Fields not listed keep
// their design values.
struct FrameLayout {
  int buttonMinLeft = 0, buttonMaxLeft = 0, buttonCloseLeft = 0;
  int iconSize = 0;  // ImageICO is a square
  int labelTOPCWidth = 0, labelTOPRLeft = 0;
  int bottomGripTop = 0;  // the three grips along the bottom edge
  int labelBottomCWidth = 0, labelBottomRLeft = 0;
  int labelLHeight = 0;
  int labelRLeft = 0, labelRHeight = 0;
  int labelLTHeight = 0, labelRTHeight = 0, labelRTLeft = 0;
  int labelLBHeight = 0, labelRBHeight = 0, labelRBLeft = 0;
  FramePoint title, logo, logoButton;
  // Our back and forward buttons, which no other part makes room for: right of the icon, on
  // the title's middle line, within the top panel.
  FramePoint back, forward;
};

FrameLayout ComputeFrameLayout(const FrameInput& in);

struct FrameSize {
  int width = 0, height = 0;
};

// A requested window size limited by the minimums and the primary work area: a height below
// its minimum is raised and then neither dimension is limited by the work area.
FrameSize LimitWindowSize(FrameSize requested, FrameSize minimum, FrameSize workArea);

// Start-up sizing: width = work-area width - 120, height = width / 16 * 9.
FrameSize StartupWindowSize(int workAreaWidth);
// The list takes two ninths of the window width.
inline int DefaultListWidth(int windowWidth) { return windowWidth * 2 / 9; }

}  // namespace brenquil
