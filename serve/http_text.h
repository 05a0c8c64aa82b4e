#pragma once

// The texts of HTTP the server reads and writes: escaping for HTML and JSON, percent-coding,
// request paths, forms, dates, byte ranges, entity tags and gzip. Pure functions; every input
// comes from the network or from a book, so none of them trusts what it is given.
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil::serve {

// Text for HTML element content and quoted attribute values: the HTML writer's attribute
// escaping (richview/core/html_escape.h), so that pages and notes follow one rule: & < > " '
// escaped, bytes that are not UTF-8 as U+FFFD, control characters XML does not allow left out.
std::string HtmlEscape(std::string_view text);

// A JSON string literal, quotes included; < > & are written as \u escapes so that the literal
// stays inert wherever it is pasted.
std::string JsonString(std::string_view text);

// Decodes %XX escapes once (and '+' as a space in form values). Nothing when an escape is not
// two hex digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
// Every byte but the unreserved characters of RFC 3986 as %XX.
std::string PercentEncode(std::string_view text);

// The segments of a request path (without its query), each decoded once. Nothing (answered
// 400) for a path that does not start with '/', a bad escape, a NUL, and a segment that is "."
// or ".." or holds '/' or '\' once decoded.
std::optional<std::vector<std::string>> SplitPath(std::string_view rawPath);

// The fields of an application/x-www-form-urlencoded body; the last of a repeated name wins.
// Nothing for a bad escape.
std::optional<std::map<std::string, std::string>> ParseForm(std::string_view body);

// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") and back; nothing for another form.
std::string HttpDate(std::time_t time);
std::optional<std::time_t> ParseHttpDate(std::string_view text);

// A single byte range of a file of `size` bytes.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};
enum class RangeKind {
  kWhole,          // no Range header, or one this server ignores (several ranges, other units)
  kPartial,        // answer 206 with `range`
  kUnsatisfiable,  // answer 416
};
RangeKind ParseRange(std::string_view header, std::uint64_t size, ByteRange& range);

// True when an Accept-Encoding header lets the answer be gzip-encoded (gzip with q > 0, or *).
bool AcceptsGzip(std::string_view acceptEncoding);
// `text` as a gzip member.
std::string Gzip(std::string_view text);

// True when an If-None-Match header names `etag` (a quoted tag) or is "*"; weak comparison.
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);
// A quoted strong tag made of a hash of `bytes`.
std::string EtagOf(std::string_view bytes);

// "attachment; filename=\"…\"; filename*=UTF-8''…" for a file shown as `name`: the plain
// filename keeps printable ASCII but quotes, backslashes, slashes and controls, which become
// '_'; the extended one carries the whole name percent-encoded, its path separators as '_'.
std::string AttachmentDisposition(std::string_view name);

}  // namespace brenquil::serve
