// Each text format of a book written and read back: a value written is read as the same value,
// and a well-formed text read is written as the same bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "book/core/link_text.h"
#include "book/core/toc.h"

namespace brenquil {
namespace {

// Compares a link read back with the one written, only on the fields its action uses: a Jump on
// kind, target and location, and any other action on its argument alone. The unused part may
// differ after the round trip.
void ExpectSameLink(const ParsedLink& back, const ParsedLink& value, const std::string& text) {
  EXPECT_EQ(back.action, value.action) << text;
  if (value.action == LinkAction::Jump) {
    EXPECT_EQ(back.jump.kind, value.jump.kind) << text;
    EXPECT_EQ(back.jump.target, value.jump.target) << text;
    EXPECT_EQ(back.jump.location, value.jump.location) << text;
  } else {
    EXPECT_EQ(back.argument, value.argument) << text;
  }
}

// Each row pairs a link with the text FormatLinkText must give. Rows without a text are values no
// link text can hold, and formatting them must return nothing instead of a text that reads back as
// something else.
TEST(LinkTextFormat, RoundTrip) {
  const struct {
    ParsedLink value;
    std::optional<std::string> text;  // nothing: no link text reads back as the value
  } rows[] = {
      {{LinkAction::Checkpoint, "intro", {}}, "@01$intro"},
      {{LinkAction::Jump, {}, {"", "N2", "M5"}}, "@02$M5|N2"},
      {{LinkAction::Jump, {}, {"", "N2", "M"}}, "@02$M|N2"},
      {{LinkAction::Jump, {}, {"", "N2", "3|0|3|7"}}, "@02$3|0|3|7|N2|"},
      {{LinkAction::Jump, {}, {"", "N2", "3|||"}}, "@02$3||||N2|"},
      {{LinkAction::Jump, {}, {"#F@", "N2", "a.doc"}}, "@02$a.doc|N2|#F@"},
      {{LinkAction::Jump, {}, {"#F@", "N2", "1|2|3|4"}}, "@02$1|2|3|4|N2|#F@"},
      {{LinkAction::Jump, {}, {"#D@", "", "doc.pdf"}}, "@02$doc.pdf||#D@"},
      {{LinkAction::External, "c:\\readme.txt", {}}, "@03$c:\\readme.txt"},
      {{LinkAction::External, "@02$x", {}}, "@03$@02$x"},
      {{LinkAction::Attachment, "a.doc", {}}, "@04$a.doc"},
      {{LinkAction::Comment, "line one\rline two", {}}, "@05$line one/rline two"},
      {{LinkAction::Message, "a/\rb", {}}, "@06$a//rb"},
      {{LinkAction::Message, "", {}}, "@06$"},
      // Values no link text holds.
      {{LinkAction::None, "", {}}, std::nullopt},
      {{LinkAction::Comment, "a/rb", {}}, std::nullopt},     // "/r" would read as a line break
      {{LinkAction::Message, "a/Rb", {}}, std::nullopt},
      {{LinkAction::Jump, {}, {"", "N|2", "M5"}}, std::nullopt},  // a "|" in the target
      {{LinkAction::Jump, {}, {"k|x", "N2", "M5"}}, std::nullopt},  // ... in the kind
      {{LinkAction::Jump, {}, {"", "N2", "3|0"}}, std::nullopt},  // a long-form location has four fields
      {{LinkAction::Jump, {}, {"", "N2", "1|2|3|4|5"}}, std::nullopt},
      {{LinkAction::Jump, {}, {"", "", "3|||"}}, std::nullopt},   // the long form needs a target
      {{LinkAction::Jump, {}, {"", "N2", "Ma\nb"}}, std::nullopt},  // a line break splits fields
      {{LinkAction::Jump, {}, {"#F@", "N\r2", "a"}}, std::nullopt},
  };
  // A row proves both directions: the value must format to its exact text, and that text must
  // parse to the same value and format to the same bytes again.
  for (const auto& r : rows) {
    const auto text = FormatLinkText(r.value);
    // When a row has no text, the failure message shows the argument and location, the parts that
    // make such a value unwritable.
    ASSERT_EQ(text, r.text) << (r.text ? *r.text : r.value.argument + r.value.jump.location);
    // A value with no link text is not parsed.
    if (!text) continue;
    const ParsedLink back = ParseLinkText(*text);
    ExpectSameLink(back, r.value, *text);
    // Formatting the parsed value again must give the same bytes, which keeps details such as the
    // trailing "|" of a long-form location.
    EXPECT_EQ(FormatLinkText(back), *text);
  }
}

// The title, list width and window width are joined by "%~," in that order, and an absent value is
// an empty field. For example, no title, no list width and 1200 give "%~,%~,1200". A separator, \r
// or \n inside the title makes the line unwritable.
TEST(SettingsLineFormat, RoundTrip) {
  const struct {
    const char* title;  // nullptr: none
    std::optional<int> listWidth, windowWidth;
    const char* text;  // nullptr: no settings line reads back as the value
  } rows[] = {
      {"My book", 250, 1200, "My book%~,250%~,1200"},
      {nullptr, std::nullopt, 1200, "%~,%~,1200"},
      {"t", 1, std::nullopt, "t%~,1%~,"},
      {nullptr, std::nullopt, std::nullopt, "%~,%~,"},
      {"100%~", 5, 101, "100%~%~,5%~,101"},
      {"a%~,b", 5, 101, nullptr},  // the separator in the title would move the fields
      {"a\rb", std::nullopt, std::nullopt, nullptr},
      {"a\nb", std::nullopt, std::nullopt, nullptr},
  };
  for (const auto& r : rows) {
    BookWindowSettings value;
    // A null title leaves the title unset, which the "%~,%~," rows expect to read back as absent.
    if (r.title) value.title = r.title;
    value.listWidth = r.listWidth;
    value.windowWidth = r.windowWidth;
    const auto text = FormatSettingsLine(value);
    // Presence is checked first, so a row expecting no text fails here with its title instead of
    // reading an empty optional below.
    ASSERT_EQ(text.has_value(), r.text != nullptr) << (r.title ? r.title : "");
    if (!text) continue;
    EXPECT_EQ(*text, r.text);
    // Reading back must restore all three optionals, absence included. The title "100%~" survives
    // because the field break is the full "%~,", first found after its "%~".
    const BookWindowSettings back = ParseSettingsLine(*text);
    EXPECT_EQ(back.title, value.title) << *text;
    EXPECT_EQ(back.listWidth, value.listWidth) << *text;
    EXPECT_EQ(back.windowWidth, value.windowWidth) << *text;
    EXPECT_EQ(FormatSettingsLine(back), *text);
  }
  // Widths the reader ignores or changes are written as given.
  EXPECT_EQ(FormatSettingsLine({"t", 0, 90}), "t%~,0%~,90");
  // Widths are written as given even where the reader changes them: SettingsLine.Rows reads "0" as
  // 1 and drops -5, so these two lines do not round-trip.
  EXPECT_EQ(FormatSettingsLine({"", -5, 1200}), "%~,-5%~,1200");
}

// Every column of the kToc table has a fixed offset and width, and the title runs from
// kTocTitleOffset to the end. The level is passed to FormatTocEntry separately, not held in
// NoteNodeData.
TEST(TocEntryFormat, RoundTripThroughTheColumnTable) {
  // Fills one column exactly, so the first row tests every column at full width with no padding
  // left.
  const auto filled = [](char c, TocColumn column) { return std::string(column.width, c); };
  const struct {
    NoteNodeData value;
    int level;
  } rows[] = {
      {{filled('a', kTocNoteId), 42, filled('1', kTocLockFlags), filled('c', kTocColumn31), filled('d', kTocColumn38),
        filled('e', kTocColumn52), filled('f', kTocColumn60), filled('2', kTocIconKind), "\xb5\xda\xd2\xbb title"},
       7},
      {{"N00000000000000001", 0, "0       ", "       ", "20261213200000", "        ", "                  ", "0 ",
        "t"},
       0},
      {{"BQ0000000000000099", 99, "        ", "       ", "              ", "        ", "                  ", "  ", ""},
       99},
  };
  for (const auto& r : rows) {
    const NoteNodeData& v = r.value;
    const std::string line = FormatTocEntry(v, r.level);
    // Everything up to the title has a fixed length, so a title of n bytes gives kTocTitleOffset +
    // n. A column written short or long would change this length.
    ASSERT_EQ(line.size(), kTocTitleOffset + v.Title.size()) << line;
    // Every field sits in its columns of the table.
    EXPECT_EQ(line.substr(kTocNoteId.offset, kTocNoteId.width), v.NoteId);
    EXPECT_EQ(line.substr(kTocLockFlags.offset, kTocLockFlags.width), v.LockFlags);
    EXPECT_EQ(line.substr(kTocIconKind.offset, kTocIconKind.width), v.IconKind);
    EXPECT_EQ(line.substr(kTocTitleOffset), v.Title);
    // TocEntry reads the same columns in place in the line and must agree with the record.
    const TocEntry entry(line);
    EXPECT_EQ(entry.noteId(), v.NoteId);
    EXPECT_EQ(entry.lockFlags(), v.LockFlags);
    EXPECT_EQ(entry.iconKind(), v.IconKind);
    EXPECT_EQ(entry.title(), v.Title);

    // ParseTocEntry keeps each column's padding, so the blank-filled fields of the second and
    // third rows compare equal to what was written.
    const NoteNodeData back = ParseTocEntry(line);
    EXPECT_EQ(back.NoteId, v.NoteId);
    EXPECT_EQ(back.Column21Number, v.Column21Number);
    EXPECT_EQ(back.LockFlags, v.LockFlags);
    EXPECT_EQ(back.Column31Text, v.Column31Text);
    EXPECT_EQ(back.Column38Text, v.Column38Text);
    EXPECT_EQ(back.Column52Text, v.Column52Text);
    EXPECT_EQ(back.Column60Text, v.Column60Text);
    EXPECT_EQ(back.IconKind, v.IconKind);
    EXPECT_EQ(back.Title, v.Title);
    // The level comes from the line, not the record, and formatting the record at that level must
    // reproduce the line byte for byte. The last row shows that level 99 fits its column.
    EXPECT_EQ(TocEntryLevel(line), r.level);
    EXPECT_EQ(FormatTocEntry(back, TocEntryLevel(line)), line);
  }
}

}  // namespace
}  // namespace brenquil
