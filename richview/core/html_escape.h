#pragma once

// Text from a book put into HTML, one function per place it lands. Every one of them keeps
// valid UTF-8 as it is, turns bytes that are not UTF-8 into U+FFFD and leaves out the control
// characters that XML does not allow (all C0 but tab, line feed and carriage return, DEL and C1),
// so that the output is well-formed whatever the book holds.
#include <string>
#include <string_view>

namespace brenquil::html {

// Element text: & < > escaped.
void AppendText(std::string& out, std::string_view text);
// Run text: as element text, and every line feed and carriage return a line break, one for one
// (`<br>`, or `<br/>` for XHTML).
void AppendRunText(std::string& out, std::string_view text, bool xhtml);
// A double-quoted attribute value: & < > " ' escaped.
void AppendAttribute(std::string& out, std::string_view text);
std::string Attribute(std::string_view text);

// A URL for href or src, given by the caller: spaces, quotes, angle brackets, backslashes,
// control and non-ASCII bytes are percent-encoded, '%' that starts no escape too; what is left
// is escaped for a double-quoted attribute.
void AppendUrl(std::string& out, std::string_view url);
std::string Url(std::string_view url);

// One path segment of a URL made from a name: everything but letters, digits and "-._~" is
// percent-encoded, so "/" and "\" cannot leave the folder; "." and ".." become "%2E" and
// "%2E%2E". An empty name becomes "_".
std::string PathSegment(std::string_view name);

// A double-quoted CSS string: quotes, backslashes, angle brackets and line ends as CSS escapes,
// so that a font name can neither end the string nor the style element.
void AppendCssString(std::string& out, std::string_view text);

// A file name for the download attribute: the last path component, without control
// characters; "download" when nothing is left.
std::string DownloadName(std::string_view name);

// True for a URL a page may link to as it is: http, https, mailto (any letter case).
bool IsWebUrl(std::string_view url);

// True when the URL starts with a scheme ("name:" before any "/", "?" or "#"): such a URL given
// as a relative page or resource address is refused.
bool HasScheme(std::string_view url);

}  // namespace brenquil::html
