#pragma once

// The tool speaks UTF-8 on the terminal while names in an archive are in the ANSI code page of
// the build settings, except names of the ZIP family flagged as UTF-8. These helpers convert
// at the border so that nothing else in the tool has to care.
#include <optional>
#include <string>
#include <string_view>

#include "archive/dir_item.h"

namespace brenquil::tool {

bool IsValidUtf8(std::string_view text);

// One line of text, whatever the name holds: a tab, line feed, carriage return and backslash
// become \t \n \r \\, other control characters and bytes that are not UTF-8 become \xNN.
std::string EscapeForLine(std::string_view utf8);

// A member's name as the terminal shows it: UTF-8, escaped by EscapeForLine.
std::string MemberNameForTerminal(const TDirItem& item);
// The same without a copy where there is nothing to change: the item's own name, or the
// converted text kept in `room`.
std::string_view MemberNameForTerminal(const TDirItem& item, std::string& room);

// A name typed on the terminal (UTF-8) in the ANSI code page; nullopt when the code page cannot
// hold it.
std::optional<std::string> NameFromTerminal(const std::string& typed);

// A message of the archive layer for the terminal. Its names come from archives (ANSI) and its
// paths from the command line (UTF-8): text that is valid UTF-8 already stays as it is, other
// text is read as ANSI. Control characters are escaped so a message stays on its line; a
// backslash stays single, since it is no escape there.
std::string MessageForTerminal(const std::string& message);

}  // namespace brenquil::tool
