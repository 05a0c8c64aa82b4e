// The texts of HTTP from the network: paths, forms, ranges, encodings, tags and dates, each a
// table of inputs with what must come out; and the sessions that hold the passwords.
#include <gtest/gtest.h>

#include "serve/http_text.h"
#include "serve/sessions.h"

namespace brenquil::serve {
namespace {

// Repeated slashes give no empty segments, and each %XX is decoded once, so the decoded %41 is not
// decoded again. A segment that decodes to . or .., an encoded slash, backslash or NUL, a bad or
// cut escape, or a path not starting with / makes the whole result nothing.
TEST(SplitPath, DecodesEachSegmentOnceAndRefusesWhatWouldClimb) {
  const struct {
    const char* raw;
    std::optional<std::vector<std::string>> segments;  // nothing: answered 400
  } rows[] = {
      {"/", std::vector<std::string>{}},
      {"/book/ab/note/3", std::vector<std::string>{"book", "ab", "note", "3"}},
      {"//book///x/", std::vector<std::string>{"book", "x"}},
      {"/a%20b/%E5%B9%B3", std::vector<std::string>{"a b", "\xE5\xB9\xB3"}},
      {"/%2541", std::vector<std::string>{"%41"}},  // decoded once, not twice
      {"/a+b", std::vector<std::string>{"a+b"}},     // '+' is a space in forms only
      {"/..", std::nullopt},
      {"/a/../b", std::nullopt},
      {"/%2e%2e/x", std::nullopt},
      {"/%2E%2E", std::nullopt},
      {"/.", std::nullopt},
      {"/%2e", std::nullopt},
      {"/a%2Fb", std::nullopt},
      {"/a%5Cb", std::nullopt},
      {"/a%00b", std::nullopt},
      {"/a%zzb", std::nullopt},
      {"/a%4", std::nullopt},
      {"relative", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(SplitPath(row.raw), row.segments) << row.raw;
}

TEST(ParseForm, ReadsFieldsAndRefusesBadEscapes) {
  // Fields split on &, empty pieces are skipped, a name without = gets an empty value, and + and
  // %XX are decoded in values.
  EXPECT_EQ(ParseForm("password=a+b%26c&entry=3&&x"),
            (std::map<std::string, std::string>{{"entry", "3"}, {"password", "a b&c"}, {"x", ""}}));
  // A repeated name keeps its last value; one bad escape makes the whole form nothing, while an
  // empty body is an empty map.
  EXPECT_EQ(ParseForm("a=1&a=2"), (std::map<std::string, std::string>{{"a", "2"}}));
  EXPECT_EQ(ParseForm("a=%G1"), std::nullopt);
  EXPECT_EQ(ParseForm(""), (std::map<std::string, std::string>{}));
}

TEST(ParseRange, OneRangeWithinTheFile) {
  const struct {
    const char* header;
    std::uint64_t size;
    RangeKind kind;
    std::uint64_t first, length;
  } rows[] = {
      {"bytes=0-9", 100, RangeKind::kPartial, 0, 10},
      {"bytes=90-", 100, RangeKind::kPartial, 90, 10},
      {"bytes=90-500", 100, RangeKind::kPartial, 90, 10},
      {"bytes=-10", 100, RangeKind::kPartial, 90, 10},
      {"bytes=-500", 100, RangeKind::kPartial, 0, 100},
      {"bytes=99-99", 100, RangeKind::kPartial, 99, 1},
      {"bytes=100-", 100, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=-0", 100, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=0-0", 0, RangeKind::kUnsatisfiable, 0, 0},
      {"bytes=9-3", 100, RangeKind::kWhole, 0, 0},
      {"bytes=0-1,5-6", 100, RangeKind::kWhole, 0, 0},
      {"items=0-1", 100, RangeKind::kWhole, 0, 0},
      {"bytes=a-b", 100, RangeKind::kWhole, 0, 0},
      {"bytes=99999999999999999999-", 100, RangeKind::kWhole, 0, 0},
      {"bytes=-", 100, RangeKind::kWhole, 0, 0},
  };
  // Only one bytes= range counts. The end is clamped to the last byte, and a suffix -N takes the
  // last N bytes (-10 of 100 gives first 90, length 10; -500 gives all 100). A start at or past
  // the end, -0, or an empty file is kUnsatisfiable; a reversed, multiple, non-bytes, non-numeric
  // or overflowing range is kWhole.
  for (const auto& row : rows) {
    ByteRange range;
    EXPECT_EQ(ParseRange(row.header, row.size, range), row.kind) << row.header;
    if (row.kind == RangeKind::kPartial) {
      EXPECT_EQ(range.first, row.first) << row.header;
      EXPECT_EQ(range.length, row.length) << row.header;
    }
  }
}

TEST(AcceptsGzip, OnlyWhenTheClientTakesIt) {
  const struct {
    const char* header;
    bool gzip;
  } rows[] = {
      {"gzip", true},          {"gzip, deflate, br", true}, {"br;q=1.0, gzip;q=0.5", true},
      {"*", true},             {"gzip;q=0", false},         {"gzip;q=0.000", false},
      {"deflate", false},      {"", false},                 {"gzipx", false},
      {"identity, *;q=0", false},
  };
  // gzip counts when listed or covered by * with a nonzero q; q=0 in any spelling refuses it,
  // gzipx is another token, and *;q=0 beside identity refuses it.
  for (const auto& row : rows) EXPECT_EQ(AcceptsGzip(row.header), row.gzip) << row.header;
  const std::string text(5000, 'a');
  EXPECT_EQ(Gzip(text).substr(0, 2), "\x1f\x8b");
}

TEST(Escaping, NothingFromABookOrARequestStaysMarkup) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(HtmlEscape("平方\n\t"), "平方\n\t");
  // The HTML writer's rule: controls XML does not allow are left out, bytes that are not UTF-8 are U+FFFD.
  EXPECT_EQ(HtmlEscape(std::string("a\0b\x1b\xff", 5)), "ab\xEF\xBF\xBD");
  EXPECT_EQ(HtmlEscape("\xE5\xB9"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // a cut sequence
  EXPECT_EQ(JsonString("</script>\"\\\n平"), "\"\\u003c/script\\u003e\\\"\\\\\\u000a平\"");
  EXPECT_EQ(JsonString("\xC0\x80"), "\"\\ufffd\\ufffd\"");
}

TEST(AttachmentDisposition, ASafeNameInBothForms) {
  const struct {
    const char* name;
    const char* header;
  } rows[] = {
      {"book.bbg", "attachment; filename=\"book.bbg\"; filename*=UTF-8''book.bbg"},
      {"../../x.bbg", "attachment; filename=\".._.._x.bbg\"; filename*=UTF-8''.._.._x.bbg"},
      {"a\"b\\c.bbg", "attachment; filename=\"a_b_c.bbg\"; filename*=UTF-8''a%22b_c.bbg"},
      {"平方.bbg", "attachment; filename=\"______.bbg\"; filename*=UTF-8''%E5%B9%B3%E6%96%B9.bbg"},
      {"a\r\nSet-Cookie: x.bbg",
       "attachment; filename=\"a__Set-Cookie: x.bbg\"; filename*=UTF-8''a__Set-Cookie%3A%20x.bbg"},
      {"", "attachment; filename=\"book\"; filename*=UTF-8''book"},
  };
  // The quoted form replaces each slash, backslash, quote, CR, LF and non-ASCII byte with _, so 平方
  // (six bytes) gives six underscores. The filename* form percent-encodes the UTF-8 yet still maps
  // slash and backslash to _. An empty name becomes book.
  for (const auto& row : rows) EXPECT_EQ(AttachmentDisposition(row.name), row.header) << row.name;
}

TEST(HttpDates, RoundTripAndRefuseOtherForms) {
  EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  // Only the fixed GMT form parses; the dashed and asctime-style forms, an unknown month, hour 25
  // and an empty text give nothing.
  for (const char* bad : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Foo 1994 08:49:37 GMT",
                          "Sun, 06 Nov 1994 25:49:37 GMT", ""})
    EXPECT_EQ(ParseHttpDate(bad), std::nullopt) << bad;
}

TEST(EtagMatches, WeakComparisonOverAList) {
  EXPECT_TRUE(EtagMatches("\"a\", \"b\"", "\"b\""));
  // The comparison is weak: a W/ prefix in the header is ignored, a list matches when any entry
  // does, and * matches any tag.
  EXPECT_TRUE(EtagMatches("W/\"b\"", "\"b\""));
  EXPECT_TRUE(EtagMatches("*", "\"b\""));
  EXPECT_FALSE(EtagMatches("\"a\"", "\"b\""));
  EXPECT_FALSE(EtagMatches("", "\"b\""));
  EXPECT_NE(EtagOf("a"), EtagOf("b"));
}

TEST(Sessions, PasswordsStayWithTheirSessionAndBookUntilIdleTooLong) {
  auto now = Sessions::Clock::time_point();
  // The clock is injected, so the test moves now by hand; the idle limit is 60 seconds and at most
  // two sessions are kept.
  Sessions sessions(std::chrono::seconds(60), 2, [&] { return now; });
  const std::string a = sessions.remember("", "book1", "pw");
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(sessions.remember(a, "book1", "pw2"), a);
  EXPECT_EQ(sessions.passwords(a, "book1"), (std::vector<std::string>{"pw", "pw2"}));
  EXPECT_TRUE(sessions.passwords(a, "book2").empty());
  EXPECT_TRUE(sessions.passwords("unknown", "book1").empty());
  // An unknown id passed to remember gets a fresh server-made id of 32 lowercase hex characters.
  EXPECT_NE(sessions.remember("forged", "book1", "x"), "forged");  // an id is never taken from a client
  now += std::chrono::seconds(59);
  // Each lookup renews the idle timer: 59 s after use the session lives; 60 s more and it is gone.
  EXPECT_FALSE(sessions.passwords(a, "book1").empty());  // in use: kept alive
  now += std::chrono::seconds(60);
  EXPECT_TRUE(sessions.passwords(a, "book1").empty());
  // The oldest gives way when there are too many.
  const std::string b = sessions.remember("", "book1", "b");
  now += std::chrono::seconds(1);
  const std::string c = sessions.remember("", "book1", "c");
  now += std::chrono::seconds(1);
  sessions.remember("", "book1", "d");
  // A third session pushes out the oldest, b, leaving two.
  EXPECT_EQ(sessions.size(), 2u);
  EXPECT_TRUE(sessions.passwords(b, "book1").empty());
  EXPECT_FALSE(sessions.passwords(c, "book1").empty());
  const std::string cookie = sessions.cookie(c);
  for (const char* part : {"HttpOnly", "SameSite=Strict", "Path=/", "Max-Age=60"})
    EXPECT_NE(cookie.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace brenquil::serve
