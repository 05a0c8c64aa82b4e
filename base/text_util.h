#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil {

// Splits a text into lines at CR, LF or CR LF; a final line break starts no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Removes leading and trailing blanks and control characters (every byte up to 0x20).
std::string_view Trim(std::string_view text);

// A 32-bit integer as the settings texts write it: optional leading blanks, an optional sign,
// decimal digits — or, with allowHex, "$" or "0x" followed by hex digits. Nothing may follow.
std::optional<int> ParseInt(std::string_view text, bool allowHex = true);

// ASCII upper and lower case; other bytes (code-page lead and trail bytes) stay as they are.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// The extension of a file name from its last "." (within the last path component), or "".
std::string_view FileExtension(std::string_view name);

// The length of the well-formed UTF-8 sequence at text[at]: 1 for ASCII, 2 to 4 for a sequence,
// 0 when none starts there (a stray or cut byte, an overlong form, a surrogate, a value above
// U+10FFFF). `at` lies inside `text`.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace brenquil
