#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace brenquil {

// Called once after every character so a window can stay responsive during long texts.
using PumpCallback = std::function<void()>;

// Reversible scrambling of short 8-bit texts into lines of decimal numbers. The mode picks the
// key, the separator and whether the text is reversed; books use modes 30 (headers),
// 24 (archive passwords) and 11 (note passwords). Decoding throws Error (ErrorKind::Scramble) on a field
// that is not an integer, and in mode 1 on a missing or short key text.
std::string TextScrambler(std::string_view text, int mode, bool encode, const PumpCallback& pump = {});

inline std::string ScrambleText(std::string_view text, int mode, const PumpCallback& pump = {}) {
  return TextScrambler(text, mode, true, pump);
}
inline std::string UnscrambleText(std::string_view text, int mode, const PumpCallback& pump = {}) {
  return TextScrambler(text, mode, false, pump);
}

}  // namespace brenquil
