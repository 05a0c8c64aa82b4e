#pragma once

#include <string>
#include <string_view>

namespace brenquil {

// A folder only this user can enter (mode 0700) named `name` inside `base`, created when
// missing. Refuses (std::runtime_error) a folder that is a symbolic link, belongs to someone
// else or cannot be made private, so files written there cannot be read or swapped by others.
std::string EnsurePrivateFolder(const std::string& base, const std::string& name);

// A member name used as a file name below a folder, or "" when it would leave the folder:
// absolute, with a drive or ":", "..", or starting with two separators. Backslashes become "/".
std::string ContainedRelativePath(std::string_view memberName);

}  // namespace brenquil
