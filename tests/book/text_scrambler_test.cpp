/*
 * Tests the round trip between ScrambleText and UnscrambleText, which write each byte of a text as
 * a signed number followed by a separator the mode chooses, and read such a list back. The cases
 * cover every byte value in the main modes, the shape of the output per mode, the key mode 1
 * appends, modes such as 2, 9 and -1 that only reverse the text, how the decoder reads signs and
 * trailing digits, which inputs raise a Scramble error, the pump callback, and fixed answers for
 * the configured keys.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "book/core/text_scrambler.h"
#include "brenquil/settings.h"
#include "tests/support_error.h"

namespace brenquil {
namespace {

// These are the modes whose full scrambling is exercised; other values appear only in the empty
// and reversing cases.
const int kModes[] = {0, 1, 11, 21, 24, 30};

// Holds each of the 255 nonzero byte values once, so a round trip covers the whole signed range,
// high bytes included.
std::string AllBytesText() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

TEST(TextScrambler, EmptyInEmptyOutInEveryModeAndDirection) {
  for (const int mode : {-4, 0, 1, 5, 11, 21, 24, 30, 99}) {
    EXPECT_EQ(ScrambleText("", mode), "") << mode;
    EXPECT_EQ(UnscrambleText("", mode), "") << mode;
  }
}

TEST(TextScrambler, RoundTripsEveryByteInEveryMode) {
  const std::string texts[] = {"A", "Hello, world", "\xc4\xe3\xba\xc3\xca\xc0\xbd\xe7", AllBytesText()};
  for (const int mode : kModes)
    for (const auto& t : texts) EXPECT_EQ(UnscrambleText(ScrambleText(t, mode), mode), t) << "mode " << mode;
}

TEST(TextScrambler, OutputIsOneSignedByteNumberPerCharacter) {
  struct Row {
    int mode;
    const char* pattern;
  } rows[] = {{30, R"((-?\d+\.){3})"}, {0, R"((-?\d+\$){3})"}, {21, R"((-?\d+\$){3})"}, {11, R"((-?\d+\.){3})"}};
  // Modes 30 and 11 end each number with ".", and modes 0 and 21 end it with "$". Three characters
  // must give exactly three numbers.
  for (const auto& r : rows) EXPECT_TRUE(std::regex_match(ScrambleText("abc", r.mode), std::regex(r.pattern))) << r.mode;

  const std::string out = ScrambleText(AllBytesText(), 30);
  std::size_t start = 0, count = 0;
  // Splits on "." and checks that each number lies in -128..127, the range of a signed byte. The
  // 255 input bytes must give 255 numbers.
  for (std::size_t dot; (dot = out.find('.', start)) != std::string::npos; start = dot + 1, ++count) {
    const int v = std::stoi(out.substr(start, dot - start));
    EXPECT_GE(v, -128);
    EXPECT_LE(v, 127);
  }
  EXPECT_EQ(count, 255u);
}

TEST(TextScrambler, ModeOneCarriesItsRandomKeyAfterOneS) {
  const std::string out = ScrambleText("secret", 1);
  // Mode 1 puts a single "S" after the numbers and then its key as six "$"-ended numbers. This is
  // why a key part shorter than six fails in MalformedInputFails.
  ASSERT_EQ(std::count(out.begin(), out.end(), 'S'), 1);
  EXPECT_TRUE(std::regex_match(out.substr(out.find('S') + 1), std::regex(R"((-?\d+\$){6})"))) << out;
}

TEST(TextScrambler, ShortModesOnlyReverse) {
  EXPECT_EQ(ScrambleText("abc", 2), "cba");
  EXPECT_EQ(ScrambleText("abc", 9), "cba");
  EXPECT_EQ(ScrambleText("abc", -1), "cba");
}

TEST(TextScrambler, DirectionOfProcessingMatters) {
  EXPECT_NE(ScrambleText("abc", 21), ScrambleText("abc", 0));
  // The wrong mode is not an error, only a wrong text.
  std::string wrong;
  // Decoding with the wrong mode still returns a text without throwing; only its content differs.
  EXPECT_NO_THROW(wrong = UnscrambleText(ScrambleText("abc", 0), 21));
  EXPECT_NE(wrong, "abc");
}

TEST(TextScrambler, DecodingRules) {
  // -1 and 255 name the same byte, and a leading "+" is accepted. Digits after the last separator
  // are dropped, so "12.34.5" gives two bytes and "7" gives none.
  EXPECT_EQ(UnscrambleText("-1.", 30), UnscrambleText("255.", 30));
  EXPECT_EQ(UnscrambleText("12.34.5", 30).size(), 2u);
  EXPECT_EQ(UnscrambleText("+12.", 30), UnscrambleText("12.", 30));
  EXPECT_EQ(UnscrambleText("7", 30), "");  // no separator, nothing decoded
}

TEST(TextScrambler, MalformedInputFails) {
  const struct {
    const char* text;
    int mode;
  } rows[] = {
      {"12..", 30},          // two separators in a row
      {"1a.", 30},           // stray letter
      {"-.", 30},            // sign without digits
      {"99999999999.", 30},  // out of the integer range
      {"12$34$", 1},         // mode 1 without a key part
      {"12$S1$2$", 1},       // mode 1 with a key part shorter than six characters
  };
  // Each malformed text must raise an Error of kind Scramble instead of decoding to some other
  // text.
  for (const auto& r : rows)
    EXPECT_EQ(test::ThrownKind([&] { (void)UnscrambleText(r.text, r.mode); }), ErrorKind::Scramble) << r.text;
}

TEST(TextScrambler, PumpRunsForEveryCharacter) {
  int calls = 0;
  // The pump runs once per input character, so "abcd" gives four calls.
  ScrambleText("abcd", 30, [&] { ++calls; });
  EXPECT_EQ(calls, 4);
}

// Known answers from a separate implementation of the mask arithmetic, for the default keys.
TEST(TextScrambler, KnownAnswersForTheDefaultKeys) {
  // The expected texts hold only for the four keys named in this condition; a build with other
  // keys skips instead of failing.
  if (std::string(settings::kScramblerKeyMode30) != "Bx6Kd5" || std::string(settings::kScramblerKeyDefault) != "Tq4Wm8" ||
      std::string(settings::kScramblerKeyMode24) != "Vc3Rp9" || std::string(settings::kScramblerKeyMode11) != "Hy7Ln2")
    GTEST_SKIP() << "built with other scrambler keys";
  const std::string hello = "Hello, \xc4\xe3\xba\xc3";
  EXPECT_EQ(ScrambleText(hello, 30), "-54.11.-103.-26.-39.-52.-106.-127.-59.-107.-18.");
  EXPECT_EQ(ScrambleText(hello, 21), "-69$-1$-21$16$118$-55$116$-45$33$75$-47$");
  EXPECT_EQ(ScrambleText("pass", 24), "-112.17.46.-7.");
  EXPECT_EQ(UnscrambleText("114.-46.30.127.", 11), "pass");
}

}  // namespace
}  // namespace brenquil
