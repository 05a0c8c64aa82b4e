/*
 * Standalone text helpers for the HTTP server: escaping for HTML and JSON, percent encoding and
 * decoding, request paths and form bodies, HTTP dates, a single Range, Accept-Encoding, gzip,
 * entity tags and download names. They share nothing but constant tables, and each reports bad
 * input by returning nothing or a fallback instead of throwing, except Gzip.
 */
#include "serve/http_text.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/text_util.h"
#include "richview/core/html_escape.h"

namespace brenquil::serve {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number of at most 19 digits; nothing for anything else.
std::optional<std::uint64_t> decimal(std::string_view s) {
  // At most 19 digits keeps n under 10^19, which fits in 64 bits, so the loop cannot overflow.
  if (s.empty() || s.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

std::string HtmlEscape(std::string_view text) { return html::Attribute(text); }

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // A '%' needs two more characters: "%4" at the end fails, while "%41" gives "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += plusIsSpace && c == '+' ? ' ' : c;
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Returns the decoded segments, or nothing when the path does not start with "/" or a decoded
// segment is "." or ".." or holds "/", "\" or NUL. Example: "/a//b/" gives ["a", "b"], while
// "/a%2Fb" gives nothing.
std::optional<std::vector<std::string>> SplitPath(std::string_view rawPath) {
  if (rawPath.empty() || rawPath.front() != '/') return std::nullopt;
  std::vector<std::string> segments;
  std::size_t at = 1;
  // Running to size inclusive reads the last segment; `at` then passes the end.
  while (at <= rawPath.size()) {
    const std::size_t end = std::min(rawPath.find('/', at), rawPath.size());
    const std::string_view raw = rawPath.substr(at, end - at);
    at = end + 1;
    if (raw.empty()) continue;  // "//" and a trailing slash add nothing
    std::optional<std::string> segment = PercentDecode(raw, false);
    if (!segment || *segment == "." || *segment == ".." ||
        segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
      return std::nullopt;
    segments.push_back(std::move(*segment));
  }
  return segments;
}

// A later field of the same name replaces an earlier one. A pair without "=" gets an empty value,
// and one bad percent escape fails the whole body.
std::optional<std::map<std::string, std::string>> ParseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at <= body.size()) {
    const std::size_t end = std::min(body.find('&', at), body.size());
    const std::string_view pair = body.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    auto name = PercentDecode(pair.substr(0, eq), true);
    auto value = PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (!name || !value) return std::nullopt;
    fields[std::move(*name)] = std::move(*value);
  }
  return fields;
}

// Time 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string HttpDate(std::time_t time) {
  std::tm tm{};
  ::gmtime_r(&time, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters in fixed places.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t n) -> int {
    const auto v = decimal(text.substr(at, n));
    return v ? static_cast<int>(*v) : -1;
  };
  // The weekday is not compared. A field that is not a number reads as -1 and is refused by the
  // range check below, as is any year before 1970.
  std::tm tm{};
  tm.tm_mday = number(5, 2);
  tm.tm_mon = -1;
  for (int m = 0; m < 12; ++m)
    if (text.substr(8, 3) == kMonths[m]) tm.tm_mon = m;
  tm.tm_year = number(12, 4) - 1900;
  tm.tm_hour = number(17, 2);
  tm.tm_min = number(20, 2);
  tm.tm_sec = number(23, 2);
  if (text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':') return std::nullopt;
  if (tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_mon < 0 || tm.tm_year < 70 || tm.tm_hour < 0 ||
      tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 60)
    return std::nullopt;
  // timegm reads the fields as UTC.
  return ::timegm(&tm);
}

// With size 1000: "bytes=-200" gives first 800, length 200; "bytes=500-2000" clamps the end to
// 999, length 500; "bytes=1000-" is unsatisfiable; "bytes=0-1,5-6" or bad syntax gives the whole,
// ignoring the header.
RangeKind ParseRange(std::string_view header, std::uint64_t size, ByteRange& range) {
  header = trim(header);
  if (!header.starts_with("bytes=")) return RangeKind::kWhole;
  const std::string_view spec = trim(header.substr(6));
  if (spec.find(',') != std::string_view::npos) return RangeKind::kWhole;  // one range only
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return RangeKind::kWhole;
  const std::string_view a = trim(spec.substr(0, dash)), b = trim(spec.substr(dash + 1));
  if (a.empty()) {  // the last b bytes
    const auto n = decimal(b);
    if (!n) return RangeKind::kWhole;
    if (*n == 0 || size == 0) return RangeKind::kUnsatisfiable;
    range.length = std::min(*n, size);
    range.first = size - range.length;
    return RangeKind::kPartial;
  }
  const auto first = decimal(a);
  if (!first) return RangeKind::kWhole;
  // With size 0, `last` is 0 and the check below returns unsatisfiable, so the subtraction cannot
  // underflow.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!b.empty()) {
    const auto l = decimal(b);
    if (!l || *l < *first) return RangeKind::kWhole;
    last = std::min(*l, last);
  }
  if (*first >= size) return RangeKind::kUnsatisfiable;
  range.first = *first;
  range.length = last - *first + 1;
  return RangeKind::kPartial;
}

// The first listed coding among gzip, x-gzip and * decides alone: "gzip;q=0, *" refuses, and "br,
// gzip;q=0.5" accepts.
bool AcceptsGzip(std::string_view acceptEncoding) {
  std::size_t at = 0;
  while (at <= acceptEncoding.size()) {
    const std::size_t end = std::min(acceptEncoding.find(',', at), acceptEncoding.size());
    std::string_view item = trim(acceptEncoding.substr(at, end - at));
    at = end + 1;
    const std::size_t semi = item.find(';');
    const std::string_view coding = trim(item.substr(0, semi));
    if (coding != "gzip" && coding != "x-gzip" && coding != "*") continue;
    if (semi == std::string_view::npos) return true;
    const std::string_view param = trim(item.substr(semi + 1));
    if (!param.starts_with("q=")) return true;
    // q=0, q=0.0, q=0.000 refuse; any other weight accepts.
    const std::string_view q = param.substr(2);
    return q.find_first_not_of("0.") != std::string_view::npos;
  }
  return false;
}

// A window of 15 + 16 asks zlib for the gzip wrapper. The buffer sized from deflateBound lets one
// Z_FINISH call hold the whole output; anything else throws.
std::string Gzip(std::string_view text) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("gzip");
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("gzip");
  return out;
}

// Compares weakly: "W/" is stripped from both tags. "*" matches any tag, and an empty tag matches
// only "*".
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  if (trim(ifNoneMatch) == "*") return true;
  const auto opaque = [](std::string_view tag) {
    tag = trim(tag);
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    return tag;
  };
  std::size_t at = 0;
  while (at <= ifNoneMatch.size()) {
    const std::size_t end = std::min(ifNoneMatch.find(',', at), ifNoneMatch.size());
    if (!etag.empty() && opaque(ifNoneMatch.substr(at, end - at)) == opaque(etag)) return true;
    at = end + 1;
  }
  return false;
}

// Gives a quoted tag such as "<16 hex digits>-ff" for 255 bytes.
std::string EtagOf(std::string_view bytes) {
  // FNV-1a over the bytes, 64 bits, and their length: a page's tag, not a secret.
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char buf[48];
  std::snprintf(buf, sizeof buf, "\"%016llx-%llx\"", static_cast<unsigned long long>(h),
                static_cast<unsigned long long>(bytes.size()));
  return buf;
}

// `plain` is the quoted fallback name in ASCII alone: control, non-ASCII, quote, % and either
// slash become '_'. `full` keeps UTF-8 and is percent-encoded for filename*. Example: "a/b" gives
// "a_b" in both. An empty name, ".", or "..", becomes "book".
std::string AttachmentDisposition(std::string_view name) {
  std::string plain, full;
  for (const char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool separator = c == '/' || c == '\\';
    plain += (c < 0x20 || c >= 0x7F || c == '"' || separator || c == '%') ? '_' : static_cast<char>(c);
    full += separator || c < 0x20 || c == 0x7F ? '_' : static_cast<char>(c);
  }
  if (plain.empty() || plain == "." || plain == "..") plain = "book";
  if (full.empty() || full == "." || full == "..") full = "book";
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + PercentEncode(full);
}

}  // namespace brenquil::serve
