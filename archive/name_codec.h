#pragma once

#include <string>

namespace brenquil {

// The fixed key of enciphered member names: the build's name-key constant in decimal.
std::string NameKey();

// Windows code-page conversion of member names through iconv, with the code pages of the
// build settings. Identity when the two code pages are equal; bytes that cannot be
// converted leave the name unchanged.
std::string OemToAnsi(const std::string& name);
// The conversion itself, between any two Windows code pages.
std::string ConvertCodePage(const std::string& text, int fromCodePage, int toCodePage);
std::string AnsiToOem(const std::string& name);
// A member name (ANSI code page) as a name in the file system, which speaks UTF-8 here; left
// as it is when it holds bytes the code page cannot read.
std::string AnsiToFileSystem(const std::string& name);

// Member names of encrypted native entries are enciphered with algorithm 1 under NameKey().
void EncipherName(std::string& name);
void DecipherName(std::string& name);

// A name as stored in a directory entry made readable: deciphered when `enciphered`, from the
// OEM code page when `oem`, backslashes turned into "/" (every one of them
// in a name flagged `utf8`, else those of single-byte characters).
std::string ReadableName(std::string stored, bool enciphered, bool oem, bool utf8);

}  // namespace brenquil
