/*
 * Turns the sizes of the frame's panels and border labels into the places and sizes of its
 * buttons, icon, grips, title, logo and back and forward buttons, all counted from the top panel's
 * right edge or middle line; two small helpers size the window at start-up and on a resize
 * request.
 */
#include "skin/core/frame_layout.h"

namespace brenquil {

FrameLayout ComputeFrameLayout(const FrameInput& in) {
  FrameLayout out;
  const int topW = in.panelTopWidth, topH = in.panelTopHeight;
  // With the default top width of 971, the minimise, maximise and close buttons land at 909, 927
  // and 943.
  out.buttonMinLeft = topW - 62;
  out.buttonMaxLeft = topW - 44;
  out.buttonCloseLeft = topW - 28;
  out.iconSize = topH - 8;

  out.labelTOPCWidth = topW - 2 * in.labelTOPLWidth;
  out.labelTOPRLeft = out.labelTOPCWidth + in.labelTOPLWidth;

  out.bottomGripTop = in.panelBottomHeight - in.labelBottomLHeight;
  out.labelBottomCWidth = in.panelBottomWidth - 2 * in.labelBottomLWidth;
  out.labelBottomRLeft = out.labelBottomCWidth + in.labelBottomLWidth;

  out.labelLHeight = in.panelLeftHeight;
  out.labelRLeft = in.panelRightWidth - in.labelRWidth;
  out.labelRHeight = in.panelRightHeight;

  out.labelLTHeight = topH - in.labelTOPCHeight;
  out.labelRTHeight = out.labelLTHeight;
  out.labelRTLeft = topW - in.labelRTWidth;

  out.labelLBHeight = in.panelBottomHeight - in.labelBottomLHeight;
  out.labelRBHeight = out.labelLBHeight;
  out.labelRBLeft = in.panelBottomWidth - in.labelLBWidth;

  // The title sits 8 above the panel's bottom unless that is higher than centred: with height 49
  // and title 16, max(25, 16) gives 25.
  out.title.top = std::max(topH - in.titleHeight - 8, topH / 2 - in.titleHeight / 2);
  out.title.left = topW / 2 - in.titleWidth / 2 - 50;

  const int a = topH - in.logoHeight - 8;
  const int c = topH / 2 - in.logoHeight / 2;
  // When the logo would rise above centred, it is centred and dropped 2 more.
  out.logo.top = a >= c ? a : c + 2;
  out.logo.left = topW - in.logoWidth - 100;
  out.logoButton = {out.logo.left, out.logo.top - 1};

  // The icon keeps its design left of 16; a small gap parts it from the buttons.
  constexpr int kIconLeft = 16, kGap = 8, kBetween = 2;
  const int middle = out.title.top + in.titleHeight / 2;
  // With the defaults the middle is 33, so the top is 24, kept within 0 to 30 so the button stays
  // inside the panel.
  const int stepTop = std::clamp(middle - in.stepButtonHeight / 2, 0, std::max(0, topH - in.stepButtonHeight));
  // A negative icon size counts as 0; by default back sits at 16 + 41 + 8 = 65 and forward at 65 +
  // 19 + 2 = 86.
  out.back = {kIconLeft + std::max(0, out.iconSize) + kGap, stepTop};
  out.forward = {out.back.left + in.stepButtonWidth + kBetween, stepTop};
  return out;
}

FrameSize LimitWindowSize(FrameSize r, FrameSize minimum, FrameSize workArea) {
  if (r.width < minimum.width) r.width = minimum.width;
  if (r.height < minimum.height) {
    r.height = minimum.height;
    return r;
  }
  r.width = std::min(r.width, workArea.width);
  r.height = std::min(r.height, workArea.height);
  return r;
}

FrameSize StartupWindowSize(int workAreaWidth) {
  const int width = workAreaWidth - 120;
  // A 1920 work area gives width 1800, and 1800 / 16 = 112 times 9 gives height 1008.
  return {width, width / 16 * 9};
}

}  // namespace brenquil
