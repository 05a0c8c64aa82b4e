#pragma once

#include <string>

// The check that a member name stays inside such a folder is the archive layer's own, the one
// extraction to disk uses; it comes with this header for the callers that write attachments.
#include "archive/contained_path.h"

namespace brenquil {

// A folder only this user can enter (mode 0700) named `name` inside `base`, created when
// missing. Refuses (std::runtime_error) a folder that is a symbolic link, belongs to someone
// else or cannot be made private, so files written there cannot be read or swapped by others.
std::string EnsurePrivateFolder(const std::string& base, const std::string& name);

}  // namespace brenquil
