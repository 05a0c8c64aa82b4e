#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenquil {

// The fixed key of enciphered member names: the build's name-key constant in decimal.
std::string NameKey();

// Conversion between two Windows code page numbers (kCodePageUtf8 is UTF-8) through iconv.
// The text as it is when the two are equal; nothing when a code page is unknown or the text
// holds bytes that the source cannot read or the target cannot hold.
std::optional<std::string> ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);

// Member names in the code pages of the build settings. A name that cannot be converted is
// left unchanged: it still names its member.
std::string OemToAnsi(const std::string& name);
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
