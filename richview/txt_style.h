#pragma once

// The style sheet both note views start with; a loaded document brings its own.
#include "richview/document.h"

namespace brenquil {

// Text style numbers of TxtStyle that importers refer to.
enum TxtStyleText : int {
  kTextNormal = 0, kTextHeading, kTextSubheading, kTextCourier, kTextJump, kTextJumpColored,
  kTextSymbols, kTextSubscript, kTextSuperscript, kTextVector, kTextKeywords
};
enum TxtStylePara : int {
  kParaLeft = 0, kParaLeftIndent, kParaCentered, kParaRight, kParaJustify, kParaFramed,
  kParaWindowCaption, kParaWindowWorkspace
};

// 11 text styles, 8 paragraph styles (line spacing 130 %) and the "Bullets" list style.
StyleSheet TxtStyle();

}  // namespace brenquil
