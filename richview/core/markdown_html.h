#pragma once

// The little HTML the Markdown import understands: entities and named anchors.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil::markdown {

// "&amp;", "&#233;", "&#xE9;" and a few common names to UTF-8; unknown entities stay as written.
std::string DecodeEntity(std::string_view entity);

// The names of the anchors `<a name="x">` or `<a id="x">` in an HTML fragment, in order.
std::vector<std::string> AnchorNames(std::string_view html);

void AppendUtf8(std::string& out, char32_t cp);

}  // namespace brenquil::markdown
