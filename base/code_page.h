#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenquil {

// Book texts are 8-bit in the ANSI code page of the build settings (936 by default); our
// windows and Markdown sources use UTF-8. Both return nullopt for bytes the target cannot hold.
std::optional<std::string> AnsiToUtf8(std::string_view ansi);
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

}  // namespace brenquil
