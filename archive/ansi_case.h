#pragma once

// Case-insensitive comparison of member names in the ANSI code page. Only ASCII letters of
// single-byte characters fold; a two-byte character (a lead byte of the code page and the
// byte after it) is kept whole, so its trail byte is never taken for a letter: in code
// page 936, B0 41 and B0 61 are two different characters.
#include <string>
#include <string_view>

namespace brenquil {

// The code-page number of UTF-8, for names flagged as UTF-8 and for file names on disk.
inline constexpr int kCodePageUtf8 = 65001;

// Whether `byte` starts a two-byte character in Windows code page `codePage` (932, 936, 949
// and 950; every other code page is taken as single-byte).
bool IsLeadByte(int codePage, unsigned char byte);

// The text with the ASCII letters of its single-byte characters lowered.
std::string FoldAnsiCase(std::string_view text, int codePage);
// The same in the ANSI code page of the build.
std::string FoldAnsiCase(std::string_view text);

// Every backslash of a single-byte character becomes "/". A byte 0x5C that trails a lead byte
// is half of a character (淺 is 9C 5C in code page 936) and stays.
void ForwardSlashes(std::string& name, int codePage);
void ForwardSlashes(std::string& name);

// Equal after FoldAnsiCase.
bool SameTextAnsi(std::string_view a, std::string_view b);

}  // namespace brenquil
