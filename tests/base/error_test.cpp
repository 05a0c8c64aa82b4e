#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "base/result.h"
#include "brenquil/settings.h"

namespace brenquil {
namespace {

// The text a user reads carries the prefix of its kind; the message never does, so a caller
// that words the reason itself takes the message and strips nothing.
TEST(Error, WhatIsTheMessageWithThePrefixOfItsKind) {
  const struct {
    ErrorKind kind;
    const char* message;
    const char* what;
  } rows[] = {
      {ErrorKind::SearchIndex, "damaged (unexpected schema)", "search index: damaged (unexpected schema)"},
      {ErrorKind::SearchIndex, "search index: x", "search index: search index: x"},  // nothing is guessed
      {ErrorKind::BookFormat, "The book header is too short", "The book header is too short"},
      {ErrorKind::Scramble, "'x' is not a valid integer value", "'x' is not a valid integer value"},
      {ErrorKind::Document, "truncated", "truncated"},
      {ErrorKind::Picture, "Unsupported picture format: a.wmf", "Unsupported picture format: a.wmf"},
      {ErrorKind::Jpeg, "JPEG error: the picture is too large", "JPEG error: the picture is too large"},
      {ErrorKind::Source, "toc.txt:3: indent by two spaces per level", "toc.txt:3: indent by two spaces per level"},
      {ErrorKind::File, "Cannot make the folder \"/tmp/x\" private", "Cannot make the folder \"/tmp/x\" private"},
  };
  for (const auto& r : rows) {
    const Error e(r.kind, r.message);
    EXPECT_EQ(e.kind(), r.kind) << r.message;
    EXPECT_EQ(e.message(), r.message);
    EXPECT_STREQ(e.what(), r.what);
  }
}

// Book text quoted in a message is converted where it is thrown, so every message is UTF-8;
// bytes the code page cannot read still show, one character each, rather than vanish.
TEST(Error, BookTextForAMessage) {
  if (settings::kAnsiCodePage != 936) GTEST_SKIP() << "rows are written for code page 936";
  const struct {
    const char* ansi;
    const char* utf8;
  } rows[] = {
      {"plain", "plain"},
      {"\xB5\xDA\xD2\xBB", "\xE7\xAC\xAC\xE4\xB8\x80"},  // 第一, also valid as UTF-8 bytes
      {"x\xFF", "x\xC3\xBF"},                            // no such byte in the code page: Latin-1
      {"\xB5", "\xC2\xB5"},                              // a lead byte without its trail
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(BookTextForMessage(r.ansi), r.utf8) << r.ansi;
}

TEST(Result, HoldsAValueOrTheErrorWhyNot) {
  const Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), 7);

  const Result<int> bad = Error(ErrorKind::Document, "truncated");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), Error(ErrorKind::Document, "truncated"));
  try {
    (void)bad.value();
    ADD_FAILURE() << "a value from an error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Document);
    EXPECT_EQ(e.message(), "truncated");
  }
}

}  // namespace
}  // namespace brenquil
