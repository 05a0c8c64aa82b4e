/*
 * Tests the table of contents. Entry lines are fixed-width columns followed by a title. BuildToc
 * turns split lines into nodes with depth and parent, and TocIndex builds the same tree from the
 * raw text, either whole or fed in slices through TocIndexBuilder, which packs it into pieces and
 * reads lines back on demand. Smaller readers are covered too: the head lines of the text, the
 * image index of an entry, the settings line and link texts. Entries are made with Entry, so every
 * table starts from lines FormatTocEntry wrote, and both builders take the index of the first
 * entry line.
 */
#include <gtest/gtest.h>

#include <optional>

#include "base/error.h"
#include "book/core/link_text.h"
#include "base/text_util.h"
#include "book/core/toc.h"
#include "tests/support_error.h"

namespace brenquil {
namespace {

// Formats one entry line with only the id, lock flags, icon kind and title set; the other columns
// keep NoteNodeData's defaults.
std::string Entry(const std::string& id, int level, const std::string& title, const std::string& lock = "0",
                  const std::string& icon = "0") {
  NoteNodeData d;
  d.NoteId = id;
  d.LockFlags = lock;
  d.IconKind = icon;
  d.Title = title;
  return FormatTocEntry(d, level);
}

// Collects the depths of the built nodes in order, the form in which the level rules are compared.
std::vector<int> Depths(const TocBuild& b) {
  std::vector<int> out;
  for (const auto& n : b.nodes) out.push_back(n.depth);
  return out;
}

// Builds a line from literal column texts so the reader is checked against the layout itself, not
// against FormatTocEntry.
TEST(TocEntry, ColumnsAreReadExactly) {
  const std::string line =
      "N00000000000000001" "03" "07" "1       " "c31    " "c38           " "c52     " "c60               " "2 "
      "\xb5\xda\xd2\xbb\xd5\xc2 Title";
  // The columns take 79 characters before the title (18+2+2+8+7+14+8+18+2), and the title here is
  // 12 bytes.
  ASSERT_EQ(line.size(), 79u + 12u);
  const NoteNodeData d = ParseTocEntry(line);
  EXPECT_EQ(d.NoteId, "N00000000000000001");
  // The two characters after the 18-character id hold the level (03), and the next two hold the
  // number (07) that is read into Column21Number.
  EXPECT_EQ(TocEntryLevel(line), 3);
  EXPECT_EQ(d.Column21Number, 7);
  EXPECT_EQ(d.LockFlags, "1       ");
  // locked() is true for this "1" flag even though the field keeps its trailing blanks.
  EXPECT_TRUE(d.locked());
  EXPECT_EQ(d.Column31Text, "c31    ");
  EXPECT_EQ(d.Column38Text, "c38           ");
  EXPECT_EQ(d.Column52Text, "c52     ");
  EXPECT_EQ(d.Column60Text, "c60               ");
  EXPECT_EQ(d.IconKind, "2 ");
  EXPECT_EQ(d.Title, "\xb5\xda\xd2\xbb\xd5\xc2 Title");
  // Formatting at level 3 gives back the line exactly, so no column is trimmed or padded on the
  // way back.
  EXPECT_EQ(FormatTocEntry(d, 3), line);
}

// The first entry's level counts as depth 0. A level one deeper than the previous entry nests
// under it. A jump of two or more keeps the depth and does not nest, and a shallower level returns
// to the earlier depth. For example, in the first row levels 2,3,4,3,2 give depths 0,1,2,1,0 and
// parents -1,0,1,0,-1.
TEST(TocBuild, LevelRules) {
  const struct {
    std::vector<int> levels;
    std::vector<int> depths;
    std::vector<int> parents;
  } rows[] = {
      {{2, 3, 4, 3, 2}, {0, 1, 2, 1, 0}, {-1, 0, 1, 0, -1}},
      {{0, 2, 3}, {0, 0, 1}, {-1, -1, 1}},  // a jump of two levels does not nest
      {{1, 1, 2, 2, 1}, {0, 0, 1, 1, 0}, {-1, -1, 1, 1, -1}},
      {{0, 1, 2, 0, 1}, {0, 1, 2, 0, 1}, {-1, 0, 1, -1, 3}},
  };
  for (const auto& r : rows) {
    // Twelve blank lines come before the entries, matching first = 12 in the BuildToc call.
    std::vector<std::string> lines(12, "");
    for (std::size_t i = 0; i < r.levels.size(); ++i) lines.push_back(Entry("N" + std::to_string(i), r.levels[i], "t"));
    const TocBuild b = BuildToc(lines, 12);
    ASSERT_FALSE(b.error);
    EXPECT_EQ(Depths(b), r.depths);
    std::vector<int> parents;
    for (const auto& n : b.nodes) parents.push_back(n.parent);
    EXPECT_EQ(parents, r.parents);
  }
}

// With first = 1, "pw" is not read as an entry. The 79-character line, the width of the columns
// with no title, is skipped even though its level column holds no integer.
TEST(TocBuild, ShortLinesAreSkippedAndErrorsKeepWhatWasBuilt) {
  std::vector<std::string> lines = {"pw", Entry("A", 0, "a"), std::string(79, 'x'), Entry("B", 1, "b")};
  const TocBuild b = BuildToc(lines, 1);
  EXPECT_EQ(Depths(b), (std::vector<int>{0, 1}));  // the 79-character line changed nothing

  std::string bad = Entry("C", 1, "c");
  // Index 18 is the first level character. Making it a letter gives a level that is no integer, so
  // BuildToc stops at this line, sets error and keeps the two nodes built before it.
  bad[18] = 'x';
  lines.push_back(bad);
  const TocBuild partial = BuildToc(lines, 1);
  EXPECT_EQ(partial.nodes.size(), 2u);
  EXPECT_TRUE(partial.error);

  // Fewer lines than first + 1; a first line whose level is no integer.
  EXPECT_EQ(test::ThrownKind([&] { (void)BuildToc({"only"}, 1); }), ErrorKind::BookFormat);
  EXPECT_EQ(test::ThrownKind([&] { (void)BuildToc({"", "short"}, 1); }), ErrorKind::BookFormat);
  EXPECT_EQ(FirstTocLine(309), 1u);
  EXPECT_EQ(FirstTocLine(310), 12u);
}

// The reader's index of the raw text makes the tree BuildToc makes of the split lines, whatever
// the line breaks, and finds every entry's line and children in place.
TEST(TocIndex, SameTreeAsTheBuiltRecordsForEveryLineBreak) {
  std::string bad = Entry("E", 1, "e");
  bad[20] = 'x';  // columns 21-22 no integer: the table ends before it
  // The list mixes a 79-character line and an empty line, both skipped, with level jumps and a
  // two-byte title. The bad line ends the table, so seven entries (A, B, C, D, F, G, H) come
  // before it.
  const std::vector<std::string> entries = {Entry("A", 3, "a"), Entry("B", 4, "b"),     std::string(79, 'x'),
                                            Entry("C", 5, "c"), Entry("D", 3, "\xb5\xda"), Entry("F", 4, "f"),
                                            "",                 Entry("G", 6, "g"),     Entry("H", 3, "h"),
                                            bad,                Entry("I", 3, "i")};
  for (const char* brk : {"\r\n", "\n", "\r"}) {
    for (const bool lastBreak : {true, false}) {
      // Two head lines come first, so first = 2. The text is built with each line-break style,
      // both with and without a break after the last line.
      std::string text = std::string("pw") + brk + "x" + brk;
      for (std::size_t i = 0; i < entries.size(); ++i)
        text += entries[i] + (i + 1 < entries.size() || lastBreak ? brk : "");
      // SplitLines gives BuildToc the same lines the index sees in the raw text, so the two trees
      // must agree for every break style.
      const TocBuild built = BuildToc(SplitLines(text), 2);
      const TocIndex index(text, 2);
      ASSERT_EQ(index.size(), built.nodes.size());
      ASSERT_EQ(index.size(), 7u);  // up to the bad line
      EXPECT_EQ(index.error(), built.error);
      EXPECT_TRUE(index.error());
      // Counts the children seen so far for each parent, shifted by one so that the top level (-1)
      // uses slot 0. Each entry's row must equal its parent's count at the moment it is reached.
      std::vector<int> rows(8, 0);
      for (std::size_t i = 0; i < index.size(); ++i) {
        const TocNode& n = built.nodes[i];
        EXPECT_EQ(index.parent(i), n.parent);
        EXPECT_EQ(index.depth(i), n.depth);
        EXPECT_EQ(index.record(i).NoteId, n.data.NoteId);
        EXPECT_EQ(index.entry(i).noteId(), n.data.NoteId);
        EXPECT_EQ(index.entry(i).title(), n.data.Title);
        EXPECT_EQ(index.entry(i).lockFlags(), n.data.LockFlags);
        EXPECT_EQ(index.record(i).Title, n.data.Title);
        // Each entry is its parent's next child.
        const int row = rows[static_cast<std::size_t>(n.parent + 1)]++;
        EXPECT_EQ(index.row(i), row);
        ASSERT_GT(index.children(n.parent).size(), static_cast<std::size_t>(row));
        EXPECT_EQ(index.children(n.parent)[static_cast<std::size_t>(row)], static_cast<int>(i));
      }
      // After the walk, each parent's child list must be exactly as long as the count, so no child
      // is listed twice or left out.
      for (int node = -1; node < 7; ++node)
        EXPECT_EQ(index.children(node).size(), static_cast<std::size_t>(rows[static_cast<std::size_t>(node + 1)]));
    }
  }
  EXPECT_EQ(test::ThrownKind([&] { (void)TocIndex("pw\r\n", 1); }), ErrorKind::BookFormat);       // no line 1
  EXPECT_EQ(test::ThrownKind([&] { (void)TocIndex("pw\r\nshort", 1); }), ErrorKind::BookFormat);  // level no integer
  // A first line of 79 characters sets the base level and is no entry.
  EXPECT_TRUE(TocIndex("pw\r\n" + std::string(18, ' ') + "00" + std::string(59, ' ') + "\r\n", 1).empty());
}

// Fed as the archive hands over its blocks, in any cut, the builder keeps the first lines and
// makes the index the whole text makes; a table of several packed pieces reads back every line.
TEST(TocIndex, BuiltFromPiecesAsFromTheWholeText) {
  // Four head lines with mixed breaks come first. Then 3000 entries follow, with levels repeating
  // as 0,1,2,2,2 and line breaks rotating through \r\n, \n and \r.
  std::string text = "pw\r\nx\r\nscheme\nsettings\r";
  for (int i = 0; i < 3000; ++i) {
    const int level = i % 5 == 0 ? 0 : i % 5 == 1 ? 1 : 2;
    text += Entry("N" + std::to_string(i), level, "title " + std::to_string(i)) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  // Makes sure the text spans several packed pieces, so that reading back has to cross pieces.
  ASSERT_GT(text.size(), 3u * 64 * 1024);  // more than one piece
  const TocIndex whole(text, 4);
  const TocBuild built = BuildToc(SplitLines(text), 4);
  ASSERT_EQ(whole.size(), built.nodes.size());
  ASSERT_EQ(whole.size(), 3000u);
  // Cuts from one byte up to half a megabyte split lines, and \r\n pairs, across add calls at
  // every kind of place. The result must not depend on where the cuts fall.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{512 << 10}}) {
    TocIndexBuilder builder(4, kStTxtHeadLines);
    for (std::size_t at = 0; at < text.size(); at += cut) builder.add(std::string_view(text).substr(at, cut));
    // head() must equal what ParseStTxt reads as the first kStTxtHeadLines lines of the whole
    // text.
    EXPECT_EQ(builder.head(), ParseStTxt(text, kStTxtHeadLines).lines) << cut;
    const TocIndex index = builder.finish();
    ASSERT_EQ(index.size(), whole.size()) << cut;
    EXPECT_FALSE(index.error());
    // Backwards, so that every line's piece is unpacked anew at least once.
    for (std::size_t i = index.size(); i-- > 0;) {
      // line(i) rebuilds the stored line from its packed piece, and it must equal the entry
      // formatted again from the built record at the line's own level.
      ASSERT_EQ(index.line(i), FormatTocEntry(built.nodes[i].data, TocEntryLevel(index.line(i)))) << cut << " " << i;
      ASSERT_EQ(index.parent(i), built.nodes[i].parent);
      ASSERT_EQ(index.depth(i), built.nodes[i].depth);
    }
  }
  // The packed storage must take less than a quarter of the text's size.
  EXPECT_LT(whole.packedBytes(), text.size() / 4);
  // No line at all.
  EXPECT_EQ(test::ThrownKind([&] { (void)TocIndexBuilder(1, 0).finish(); }), ErrorKind::BookFormat);
}

// The level and number columns are read as ParseInt reads them, two digits or not.
TEST(TocEntry, NumberColumns) {
  const struct {
    const char* text;
    std::optional<int> value;
  } rows[] = {{"07", 7}, {"42", 42}, {" 3", 3}, {"+3", 3}, {"-1", -1}, {"$a", 10},
              {"3 ", std::nullopt}, {"  ", std::nullopt}, {"x1", std::nullopt}, {"1x", std::nullopt}};
  // The same text goes into both the level column and the number column. A leading blank or sign
  // is accepted, while a trailing blank, an all-blank field and a stray letter are rejected.
  for (const auto& r : rows) {
    std::string line = Entry("N", 0, "t");
    line.replace(kTocLevel.offset, kTocLevel.width, r.text);
    line.replace(kTocNumber.offset, kTocNumber.width, r.text);
    if (r.value) {
      EXPECT_EQ(TocEntryLevel(line), *r.value) << r.text;
      EXPECT_EQ(TocEntryNumber(line), *r.value) << r.text;
      EXPECT_EQ(ParseTocEntry(line).Column21Number, *r.value) << r.text;
    } else {
      EXPECT_EQ(test::ThrownKind([&] { (void)TocEntryLevel(line); }), ErrorKind::BookFormat) << r.text;
      EXPECT_EQ(test::ThrownKind([&] { (void)TocEntryNumber(line); }), ErrorKind::BookFormat) << r.text;
    }
  }
  // Nineteen characters reach only the first level character, which reads as 5. With no level
  // character at all, the reader throws.
  EXPECT_EQ(TocEntryLevel(std::string(18, 'x') + "5"), 5);  // a short first line: as far as it goes
  EXPECT_EQ(test::ThrownKind([&] { (void)TocEntryLevel(std::string(18, 'x')); }), ErrorKind::BookFormat);
}

// A table of many pieces: the packing thread falls behind and the caller packs some itself,
// an entry that cannot be read ends the table with pieces after it, and every line reads back
// in place. A builder given up on halfway leaves without waiting for its thread's queue.
TEST(TocIndex, ManyPiecesReadBack) {
  // Makes 40000 entries with levels repeating 0,1,2, ending even entries with \r and odd ones with
  // \r\n. Entry 30000 has no number, so the table must stop at 30000 entries even though many
  // pieces follow it.
  std::string text = "pw\r\nx\r\n";
  std::vector<std::string> lines;
  for (int i = 0; i < 40000; ++i) {
    std::string line = Entry("N" + std::to_string(i), i % 3, "title " + std::to_string(i));
    if (i == 30000) line[kTocNumber.offset] = 'x';  // no number: the table ends here
    text += line + (i % 2 ? "\r\n" : "\r");
    lines.push_back(std::move(line));
  }
  ASSERT_GT(text.size(), 50u * 64 * 1024);
  // A half-megabyte cut, a cut one byte over 64 KiB and a 1000-byte cut each line the pieces up
  // differently against the add calls.
  for (const std::size_t cut : {std::size_t{512} << 10, std::size_t{65537}, std::size_t{1000}}) {
    TocIndexBuilder builder(2, kStTxtHeadLines);
    for (std::size_t at = 0; at < text.size(); at += cut) builder.add(std::string_view(text).substr(at, cut));
    const TocIndex index = builder.finish();
    ASSERT_EQ(index.size(), 30000u) << cut;
    EXPECT_TRUE(index.error());
    // Every line up to the bad one must read back byte for byte as it was written.
    for (std::size_t i = 0; i < index.size(); ++i) ASSERT_EQ(index.line(i), lines[i]) << cut << " " << i;
    EXPECT_LT(index.packedBytes(), text.size() / 4);
  }
  // finish is never called, so the builder is destroyed with half the text added and its work
  // unfinished.
  TocIndexBuilder abandoned(2, 0);
  abandoned.add(std::string_view(text).substr(0, text.size() / 2));
}

TEST(StTxt, HeadLinesAreTheFirstLines) {
  // \r\n, \r and \n all end a line, so this text has at least four lines. The head holds the first
  // four, and the fourth is the settings line.
  const std::string text = "pw\r\n\r\nscheme\rsettings\nentry\r\n";
  const StTxt all = ParseStTxt(text), head = ParseStTxt(text, kStTxtHeadLines);
  EXPECT_EQ(head.lines, std::vector<std::string>(all.lines.begin(), all.lines.begin() + 4));
  EXPECT_EQ(head.settingsLine(), "settings");
  // A text shorter than the head gives only the lines it has.
  EXPECT_EQ(ParseStTxt("pw", kStTxtHeadLines).lines, std::vector<std::string>{"pw"});
}

// A locked entry takes image 8 with children, expanded and selected all set, whether it is read
// from the record or from its formatted line.
TEST(TocImage, IndexTable) {
  NoteNodeData d;
  d.LockFlags = "1";
  EXPECT_EQ(TocImageIndex(d, true, true, true), 8);
  const std::string locked = FormatTocEntry(d, 0);
  EXPECT_EQ(TocImageIndex(TocEntry(locked), true, true, true), 8);
  d.LockFlags = "0";
  const struct {
    const char* icon;
    bool children, expanded, selected;
    int index;
  } rows[] = {{"1 ", true, false, false, 13}, {"1 ", false, false, false, 7}, {"2 ", true, false, false, 12},
              {"2 ", false, false, false, 11}, {"4 ", true, false, false, 14}, {"4 ", false, false, false, 10},
              {"0 ", true, true, false, 5},   {"0 ", true, false, false, 6},  {"  ", false, false, true, 9},
              {"", false, false, false, 4}};
  // For an unlocked entry, the icon kind and whether it has children choose the image. For
  // example, "1 " gives 13 with children and 7 without, an expanded "0 " gives 5, and a selected
  // blank icon gives 9.
  for (const auto& r : rows) {
    d.IconKind = r.icon;
    EXPECT_EQ(TocImageIndex(d, r.children, r.expanded, r.selected), r.index) << r.icon << r.children;
    const std::string line = FormatTocEntry(d, 0);
    // The raw line read through TocEntry must give the same index as the record.
    EXPECT_EQ(TocImageIndex(TocEntry(line), r.children, r.expanded, r.selected), r.index) << r.icon;
  }
}

// A list width of 0 reads as 1, a window width of 90 and a list width of -5 are dropped, and an
// empty title reads as none. A field that is no integer is dropped alone, without moving the
// fields after it.
TEST(SettingsLine, Rows) {
  const auto a = ParseSettingsLine("My book%~,0%~,90");
  EXPECT_EQ(a.title, "My book");
  EXPECT_EQ(a.listWidth, 1);
  EXPECT_EQ(a.windowWidth, std::nullopt);
  const auto b = ParseSettingsLine("%~,-5%~,1200");
  EXPECT_EQ(b.title, std::nullopt);
  EXPECT_EQ(b.listWidth, std::nullopt);
  EXPECT_EQ(b.windowWidth, 1200);
  const auto c = ParseSettingsLine("%~,");
  EXPECT_EQ(c.title, std::nullopt);
  EXPECT_EQ(ParseSettingsLine("t%~,250").listWidth, 250);
  EXPECT_EQ(ParseSettingsLine("t%~,abc%~,101").listWidth, std::nullopt);
  EXPECT_EQ(ParseSettingsLine("t%~,abc%~,101").windowWidth, 101);
}

TEST(LinkText, Rows) {
  const struct {
    const char* text;
    LinkAction action;
    const char* argument;
    JumpTriple jump;
  } rows[] = {
      {"@0", LinkAction::None, "", {}},
      {"abcd", LinkAction::External, "abcd", {}},
      {"c:\\readme.txt", LinkAction::External, "c:\\readme.txt", {}},
      {"@01$intro", LinkAction::Checkpoint, "intro", {}},
      {"@02$M5|N2", LinkAction::Jump, "M5|N2", {"", "N2", "M5"}},
      {"@02$3|0|3|7|N2|", LinkAction::Jump, "3|0|3|7|N2|", {"", "N2", "3|0|3|7"}},
      {"@02$3||||N2", LinkAction::Jump, "3||||N2", {"", "N2", "3|||"}},
      {"@02$a.doc|N2|#F@", LinkAction::Jump, "a.doc|N2|#F@", {"#F@", "N2", "a.doc"}},
      {"@03$pic.ico", LinkAction::External, "pic.ico", {}},
      {"@04$a.doc", LinkAction::Attachment, "a.doc", {}},
      {"@05$line one/rline two", LinkAction::Comment, "line one\rline two", {}},
      {"@06$Hello/Rworld", LinkAction::Message, "Hello\rworld", {}},
      {"@07$x", LinkAction::External, "@07$x", {}},
  };
  // Plain text, or a code such as "@07$", becomes External with the whole text as its argument,
  // and "@0" alone is None. A jump keeps the raw text after "$" as its argument and splits it at
  // "|" into location, target and kind. "/r" and "/R" become a carriage return.
  for (const auto& r : rows) {
    const ParsedLink l = ParseLinkText(r.text);
    EXPECT_EQ(l.action, r.action) << r.text;
    EXPECT_EQ(l.argument, r.argument) << r.text;
    EXPECT_EQ(l.jump.kind, r.jump.kind) << r.text;
    EXPECT_EQ(l.jump.target, r.jump.target) << r.text;
    EXPECT_EQ(l.jump.location, r.jump.location) << r.text;
  }
}

TEST(LinkText, JumpKindsAndLocations) {
  // Only the exact "#F@" is an attachment, "#D@" followed by more text is an external file, and
  // "#T@" and "#Y@" are nothing. "#F@x" and an empty kind are note jumps.
  EXPECT_EQ(ClassifyJumpKind("#F@"), JumpKind::Attachment);
  EXPECT_EQ(ClassifyJumpKind("#F@x"), JumpKind::NoteJump);  // attachment needs the exact kind
  EXPECT_EQ(ClassifyJumpKind("#T@"), JumpKind::Nothing);
  EXPECT_EQ(ClassifyJumpKind("#D@files"), JumpKind::ExternalFile);
  EXPECT_EQ(ClassifyJumpKind("#Y@"), JumpKind::Nothing);
  EXPECT_EQ(ClassifyJumpKind(""), JumpKind::NoteJump);

  // A location "M5" names checkpoint "5". A long form has four "|" fields, the first read as the
  // item and the last two as endItem and endOffset. Empty fields read as absent, and an item that
  // is no integer throws.
  EXPECT_EQ(ParseNoteLocation("M5").checkpoint, "5");
  const NoteLocation sel = ParseNoteLocation("3|0|3|7");
  EXPECT_EQ(sel.item, 3);
  EXPECT_EQ(sel.endItem, 3);
  EXPECT_EQ(sel.endOffset, 7);
  const NoteLocation line = ParseNoteLocation("3|||");
  EXPECT_EQ(line.item, 3);
  EXPECT_EQ(line.endItem, std::nullopt);
  EXPECT_EQ(test::ThrownKind([&] { (void)ParseNoteLocation("x|1|2|3"); }), ErrorKind::BookFormat);
}

TEST(LinkText, CheckBoxTags) {
  // "1", "-3" and "true" in the three casings shown read as yes, while "0", empty, "yes", "false"
  // and "2x" do not.
  for (const char* yes : {"1", "-3", "TRUE", "true", "True"}) EXPECT_TRUE(TagReadsAsYes(yes)) << yes;
  for (const char* no : {"0", "", "yes", "false", "2x"}) EXPECT_FALSE(TagReadsAsYes(no)) << no;
}

}  // namespace
}  // namespace brenquil
