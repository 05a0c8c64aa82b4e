#pragma once

// The style sheet both note views start with; a loaded document brings its own. And the faces
// the reader sets text in when a font a style or the window names is not on this machine.
#include <string>
#include <string_view>
#include <vector>

#include "richview/core/document.h"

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

// The kind of face a font name asks for, told by its name; a name we do not know is sans.
enum class FaceKind : std::uint8_t { Sans, Serif, Mono };
FaceKind FaceKindOf(std::string_view family);

// The faces of one kind, in the order they are tried for each letter: a Latin face rich in
// symbols, then simplified Chinese faces of the same kind. One list per kind for the notes, the
// tree and the title alike, so the two scripts and the parts of the window agree. Chinese faces
// come last so a text without Chinese letters never opens one (several milliseconds each).
const std::vector<std::string>& FallbackFaces(FaceKind kind);

}  // namespace brenquil
