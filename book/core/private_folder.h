#pragma once

#include <string>

namespace brenquil {

// A folder only this user can enter (mode 0700) named `name` inside `base`, created when
// missing. Refuses (std::runtime_error) a folder that is a symbolic link, belongs to someone
// else or cannot be made private, so files written there cannot be read or swapped by others.
// Whether a member name stays inside it is ContainedRelativePath (archive/contained_path.h).
std::string EnsurePrivateFolder(const std::string& base, const std::string& name);

}  // namespace brenquil
