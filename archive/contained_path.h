#pragma once

// Whether a member name, used as a path below a folder, stays inside that folder. Both
// extraction to disk and the reader's attachment folder ask this one question.
#include <string>
#include <string_view>

namespace brenquil {

// `name` as a relative path with "/" separators, or "" when it would leave the folder it is
// placed below: empty, absolute ("/" or "\" first, a server's "//" included), holding ":"
// (a drive letter), or with a ".." part. A backslash separates only as a character of its
// own: in code page `codePage` a 0x5C byte that trails a lead byte is half of a character
// (淺 is 9C 5C in code page 936) and stays as it is. Names flagged as UTF-8 are checked with
// kCodePageUtf8, which has no lead bytes of that kind.
std::string ContainedRelativePath(std::string_view name, int codePage);
// The same for a name in the build's ANSI code page, as member names are read.
std::string ContainedRelativePath(std::string_view name);

}  // namespace brenquil
