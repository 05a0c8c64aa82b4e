#include <gtest/gtest.h>

#include <array>

#include "base/error.h"
#include "book/core/book_header.h"
#include "book/core/book_offset.h"
#include "book/core/note_settings.h"
#include "tests/support_error.h"
#include "tests/support_source_tree.h"

namespace brenquil {
namespace {

TEST(BookOffset, FieldRows) {
  auto field = [](std::string text) {
    std::array<std::uint8_t, kBookOffsetFieldSize> f{};
    std::copy(text.begin(), text.begin() + static_cast<long>(std::min(text.size(), f.size())), f.begin());
    return ParseBookOffsetField(f);
  };
  EXPECT_EQ(field("1234567"), 1234567);
  EXPECT_EQ(field(std::string("99\0" "55", 5)), 99);  // only the text before the NUL counts
  EXPECT_EQ(field("letters"), 0);
  EXPECT_EQ(field(""), 0);
  EXPECT_EQ(field("-5"), 0);
  EXPECT_EQ(field(std::string(38, '9')), 0);  // no NUL, and too large to be an offset
  EXPECT_EQ(ParseBookOffsetField(FormatBookOffsetField(5000000000)), 5000000000);
}

// A file that begins as an archive is a plain book: its bytes at the field are member data.
TEST(BookOffset, APlainBookNamesNoOffset) {
  test::TempFolder folder;
  const struct {
    std::string head;
    std::int64_t offset;
  } rows[] = {{"\x7F" "ELF", 15},        {"MZ", 15},          {"stub", 15},
              {"a\\\x04\x05", 0}, {"AA\x05\x06", 0}, {"PK\x03\x04", 0}, {"PK\x05\x06", 0}};
  for (const auto& row : rows) {
    std::string bytes(200, 'x');
    bytes.replace(0, row.head.size(), row.head);
    bytes.replace(kBookOffsetFieldPos, 3, std::string("15\0", 3));
    folder.write("file", bytes);
    const AppendedBook book = LocateAppendedBook(folder.path("file"));
    EXPECT_EQ(book.offset, row.offset) << row.head;
    EXPECT_EQ(book.size, row.offset ? 200 - row.offset : 0) << row.head;
  }
}

TEST(BookHeader, RoundTripAndVersionRules) {
  const BookHeader h = ParseBookHeader(MakeBookHeaderComment(310, "arch-pw"));
  EXPECT_EQ(h.marker, 'A');
  EXPECT_EQ(h.version, 310);
  EXPECT_EQ(h.archivePassword, "arch-pw");
  EXPECT_EQ(ParseBookHeader(MakeBookHeaderComment(309, "")).version, 309);

  // Positions 10-12 holding a digit, a blank and a digit are no number: version 10000.
  const BookHeader odd = ParseBookHeader(ScrambleText("xA-------3 1--" + ScrambleText("pw", 24), 30));
  EXPECT_EQ(odd.version, 10000);
  EXPECT_EQ(odd.archivePassword, "pw");

  EXPECT_EQ(test::ThrownKind([&] { (void)ParseBookHeader(ScrambleText("x", 30)); }), ErrorKind::BookFormat);
  EXPECT_EQ(test::ThrownKind([&] { (void)ParseBookHeader("12..3."); }), ErrorKind::Scramble);
}

TEST(BookHeader, NoteArchiveCommentCarriesThePasswordFromPosition15) {
  EXPECT_EQ(NoteArchivePassword(MakeNoteArchiveComment("note-pw")), "note-pw");
  EXPECT_EQ(NoteArchivePassword("short"), "");
}

TEST(NoteSettings, ReadsCaseInsensitivelyWithDefaults) {
  const NoteSettings a = ParseNoteSettings("[set]\r\nIsBLT=1\r\nBLTCap=Tip\r\n");
  EXPECT_TRUE(a.hasPopup);
  EXPECT_EQ(a.popupCaption, "Tip");
  EXPECT_EQ(a.popupWidth, 300);
  EXPECT_EQ(a.popupHeight, 220);
  EXPECT_FALSE(ParseNoteSettings("[SET]\r\nIsBLT=yes\r\n").hasPopup);  // not an integer: no
  // Pop-up size and caption are only read when there is a pop-up.
  const NoteSettings b = ParseNoteSettings("[SET]\r\nIsBLT=0\r\nBLTCap=x\r\n[BLT]\r\nW=10\r\n");
  EXPECT_EQ(b.popupCaption, "");
  EXPECT_EQ(b.popupWidth, 300);

  NoteSettings full;
  full.backgroundMember = "bg.JPG";
  full.scrambledPassword = "1.2.";
  full.hasPopup = true;
  full.popupCaption = "Cap";
  full.popupWidth = 410;
  full.popupHeight = 120;
  const NoteSettings back = ParseNoteSettings(FormatNoteSettings(full));
  EXPECT_EQ(back.backgroundMember, "bg.JPG");
  EXPECT_EQ(back.scrambledPassword, "1.2.");
  EXPECT_EQ(back.popupWidth, 410);
  EXPECT_EQ(back.popupHeight, 120);
}

}  // namespace
}  // namespace brenquil
