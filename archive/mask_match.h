#pragma once

#include <string>

namespace brenquil {

// The member-name mask rules: "*" any run, "?" any one character (byte), everything else
// literal (brackets included) and compared without case as SameTextAnsi does; "*.*" matches
// everything; a mask ending in "." matches names without an extension.
bool MatchesMask(const std::string& name, const std::string& mask);

// Pattern walk without the mask preparation above.
bool PatternMatch(const std::string& name, const std::string& pattern);

}  // namespace brenquil
