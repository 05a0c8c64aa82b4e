// The book-facing pieces of an export without a book file: page names, the pages of an outline
// under the lock rule, the password file, entries by NoteId or title path, what link texts
// become, and the frame around hostile titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "export/book_links.h"
#include "export/page_frame.h"
#include "export/page_model.h"
#include "export/password_file.h"

namespace brenquil::exporting {
namespace {

// An outline from "depth title id [L]" rows: L marks a locked entry.
struct Row {
  // Depth 0 is the top level, and Outline passes depth + 1 to FormatTocEntry.
  int depth;
  const char* title;
  const char* id;
  bool locked = false;
};
// Each row is formatted as outline text and the lines are parsed back with BuildToc. NoteIds are
// blank-padded to kNoteIdLength, and every fixed text column is filled with blanks of its width.
std::vector<TocNode> Outline(std::initializer_list<Row> rows) {
  std::vector<std::string> lines;
  for (const Row& r : rows) {
    NoteNodeData d;
    d.NoteId = r.id;
    d.NoteId.resize(kNoteIdLength, ' ');
    // Locked rows get a different flag string from open rows. No other flags are set here.
    d.LockFlags = r.locked ? "10000000" : "00000000";
    d.Column31Text = std::string(7, ' ');
    d.Column38Text = std::string(14, ' ');
    d.Column52Text = std::string(8, ' ');
    d.Column60Text = std::string(18, ' ');
    d.IconKind = "00";
    d.Title = r.title;
    lines.push_back(FormatTocEntry(d, r.depth + 1));
  }
  return BuildToc(lines, 0).nodes;
}

// Pads an id with blanks to kNoteIdLength, the form NoteIds have as keys in the outline and the
// lock map.
std::string Id(const char* id) {
  std::string s = id;
  s.resize(kNoteIdLength, ' ');
  return s;
}

// Every outline entry gets a lock-map entry, so a note counts as unreadable only when a test
// erases its entry. Ids are matched after trimming, and a repeated NoteId shares one key.
NoteLocks Locks(const std::vector<TocNode>& toc, std::set<std::string> lockedIds = {}) {
  NoteLocks locks;
  for (const TocNode& n : toc) locks.locked[n.data.NoteId] = lockedIds.count(std::string(Trimmed(n.data.NoteId))) != 0;
  return locks;
}

// ---- page file names ----

struct NameRow {
  const char* name;
  std::vector<const char*> before;  // ids named first
  const char* noteId;
  const char* expected;
};

class PageNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(PageNames, AreSafeAndUniqueInAnyLetterCase) {
  std::map<std::string, int> taken;
  // The earlier names fill `taken`, which PageFileName updates. The checked id must then avoid all
  // of them.
  for (const char* b : GetParam().before) PageFileName(b, taken);
  EXPECT_EQ(PageFileName(GetParam().noteId, taken), GetParam().expected);
}

// Blanks, path separators and markup characters are dropped, and when nothing usable remains the
// name is "n". "index" and "NAV" clash with the export's own names in any letter case. Clashes
// ignore case, and the suffix counts up. For example, after a-b, ab and AB (which becomes AB-2),
// Ab becomes Ab-3.
INSTANTIATE_TEST_SUITE_P(
    Rows, PageNames,
    ::testing::Values(NameRow{"plain", {}, "BQ0000000000000001", "BQ0000000000000001"},
                      NameRow{"blanks_dropped", {}, "N2                ", "N2"},
                      NameRow{"path_parts_dropped", {}, "../../etc/passwd", "etcpasswd"},
                      NameRow{"nothing_left", {}, "\xD6\xD0/.", "n"},
                      NameRow{"markup_dropped", {}, "<b>\"x\"</b>", "bxb"},
                      NameRow{"own_name_index", {}, "index", "index-2"},
                      NameRow{"own_name_any_case", {}, "NAV", "NAV-2"},
                      NameRow{"case_collision", {"ab"}, "AB", "AB-2"},
                      NameRow{"second_collision", {"a-b", "ab", "AB"}, "Ab", "Ab-3"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- pages under the lock rule ----

TEST(BookPagesTest, OnePagePerNoteInReadingOrderWithPathsAndNeighbours) {
  // N1 is listed twice, so three notes give three pages but four outline lines.
  const auto toc = Outline({{0, "A", "N1"}, {1, "A1", "N2"}, {1, "again", "N1"}, {0, "B", "N3"}});
  const BookPages pages = MakeBookPages(toc, EntryVisibility(toc, {}), Locks(toc));
  ASSERT_EQ(pages.pages.size(), 3u);
  EXPECT_EQ(pages.pages[1].name, "N2");
  // titlePath joins the titles from the top entry down, separated by " / ".
  EXPECT_EQ(pages.titlePath(1), "A / A1");
  // Pages are in reading order and point to their neighbours by index, with kNoPage at both ends.
  EXPECT_EQ(pages.pages[0].previous, kNoPage);
  EXPECT_EQ(pages.pages[1].previous, 0u);
  EXPECT_EQ(pages.pages[1].next, 2u);
  EXPECT_EQ(pages.pages[2].next, kNoPage);
  ASSERT_EQ(pages.outline.size(), 4u);
  EXPECT_EQ(pages.outline[2].page, 0u);  // a note listed twice shows its first page
  EXPECT_TRUE(pages.leftOut.empty());
}

TEST(BookPagesTest, LockedBranchesAndNotesStayOutWithoutTheirTitles) {
  // N2's entry is flagged locked, so its whole branch goes and counts two entries inside it. N5 is
  // locked only in the lock map, so only its own page goes, and its child N6 stays.
  const auto toc = Outline({{0, "Open", "N1"},
                            {0, "Locked entry", "N2", true},
                            {1, "Inside", "N3"},
                            {2, "Deeper", "N4"},
                            {0, "Own password", "N5"},
                            {1, "Below it", "N6"}});
  const NoteLocks locks = Locks(toc, {"N2", "N5"});
  const BookPages shut = MakeBookPages(toc, EntryVisibility(toc, {}), locks);
  std::vector<std::string> names;
  for (const PageEntry& p : shut.pages) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"N1", "N6"}));
  ASSERT_EQ(shut.leftOut.size(), 2u);
  EXPECT_EQ(shut.leftOut[0].title, "Locked entry");
  EXPECT_EQ(shut.leftOut[0].inside, 2u);
  EXPECT_EQ(shut.leftOut[1].title, "Own password");
  for (const OutlineLine& l : shut.outline) {
    EXPECT_NE(l.title, "Locked entry");
    EXPECT_NE(l.title, "Inside");
    EXPECT_NE(l.title, "Own password");
  }
  // A page kept under a left-out entry shows kLeftOutLabel in its path instead of the hidden
  // title.
  EXPECT_EQ(shut.titlePath(1), std::string(kLeftOutLabel) + " / Below it");

  // With N2 and N5 given to EntryVisibility as opened, nothing is left out and all six entries get
  // pages.
  const BookPages open = MakeBookPages(toc, EntryVisibility(toc, {Id("N2"), Id("N5")}), locks);
  EXPECT_EQ(open.pages.size(), 6u);
  EXPECT_TRUE(open.leftOut.empty());
}

TEST(BookPagesTest, UnreadableNotesAreLeftOutAndSaidSo) {
  const auto toc = Outline({{0, "A", "N1"}, {0, "B", "N2"}});
  NoteLocks locks = Locks(toc);
  // A note that has no lock-map entry is not treated as open. It is left out and marked
  // unreadable.
  locks.locked.erase(Id("N2"));
  const BookPages pages = MakeBookPages(toc, EntryVisibility(toc, {}), locks);
  ASSERT_EQ(pages.leftOut.size(), 1u);
  EXPECT_TRUE(pages.leftOut[0].unreadable);
}

TEST(BookPagesTest, ABranchIsItsEntryAndEverythingBelow) {
  const auto toc = Outline({{0, "A", "N1"}, {0, "B", "N2"}, {1, "B1", "N3"}, {2, "B11", "N4"}, {0, "C", "N5"}});
  // The branch starts at entry index 1 (B) and runs through everything below it, stopping at C.
  // Depths are counted from B, which sits at depth 0.
  const BookPages pages = MakeBookPages(toc, EntryVisibility(toc, {}), Locks(toc), 1);
  ASSERT_EQ(pages.pages.size(), 3u);
  EXPECT_EQ(pages.pages[0].name, "N2");
  EXPECT_EQ(pages.outline[0].depth, 0);
  EXPECT_EQ(pages.outline[2].depth, 2);
  EXPECT_EQ(pages.titlePath(2), "B / B1 / B11");
}

struct FindRow {
  const char* name;
  const char* asked;
  std::optional<std::size_t> entry;
};
class FindEntryTest : public ::testing::TestWithParam<FindRow> {};

TEST_P(FindEntryTest, ByNoteIdOrTitlePath) {
  // FindEntry returns the entry's index. The locked entry N3 can be found itself, but nothing
  // inside its branch can, whether by title path or by NoteId.
  const auto toc = Outline({{0, "Top", "N1"}, {1, "Sub title", "N2"}, {0, "Lock", "N3", true}, {1, "Hidden", "N4"}});
  EXPECT_EQ(FindEntry(toc, EntryVisibility(toc, {}), GetParam().asked), GetParam().entry);
}

// NoteIds and title path parts match after trimming blanks. A title path starts at the top level,
// so a child's title alone finds nothing, and empty text finds nothing either.
INSTANTIATE_TEST_SUITE_P(Rows, FindEntryTest,
                         ::testing::Values(FindRow{"note_id", "N2", 1}, FindRow{"note_id_blanks", "  N2 ", 1},
                                           FindRow{"title_path", "Top/Sub title", 1},
                                           FindRow{"title_path_blanks", " Top / Sub title ", 1},
                                           FindRow{"top_title", "Top", 0}, FindRow{"wrong_level", "Sub title", {}},
                                           FindRow{"locked_entry", "Lock", 2},
                                           FindRow{"inside_locked_branch", "Lock/Hidden", {}},
                                           FindRow{"id_inside_locked_branch", "N4", {}},
                                           FindRow{"empty", "", {}}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- the password file ----

TEST(PasswordFileTest, LinesKeysAndProblems) {
  // The bytes before N1 are kept out of the first key. CRLF endings lose their CR, and the empty
  // second line still counts toward line numbers, which is why the Top line is 3.
  const PasswordFile f = ParsePasswordFile(
      "\xEF\xBB\xBFN1\tpw one\r\n\n  Top / Sub title \tp\tw\nno tab here\n\tno key\n");
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0].key, "N1");
  EXPECT_EQ(f.lines[0].password, "pw one");
  EXPECT_EQ(f.lines[1].key, "Top / Sub title");
  EXPECT_EQ(f.lines[1].password, "p\tw");  // everything after the first tab
  EXPECT_EQ(f.lines[1].line, 3);
  // A bad line is reported with its number and skipped, and parsing goes on to the next line.
  ASSERT_EQ(f.problems.size(), 2u);
  EXPECT_EQ(f.problems[0], "line 4: no tab between the entry and its password");
  EXPECT_EQ(f.problems[1], "line 5: no NoteId or title path before the tab");
}

TEST(PasswordFileTest, ALineNamesEveryEntryOfItsNote) {
  // N2 has two entries, Top/Sub and Again. A line applies to the note if it names the NoteId or
  // either entry's path, and results come in file order. The NoteId line counts once for each
  // entry, so "two" appears twice.
  const auto toc = Outline({{0, "Top", "N1"}, {1, "Sub", "N2"}, {0, "Again", "N2"}, {0, "Other", "N3"}});
  const PasswordFile f = ParsePasswordFile("Top/Sub\tone\nN2\ttwo\nAgain\tthree\nOther/Sub\tnever\nNone\tx\n");
  EXPECT_EQ(PasswordsForNote(f, toc, Id("N2")), (std::vector<std::string>{"one", "two", "two", "three"}));
  EXPECT_TRUE(PasswordsForNote(f, toc, Id("N3")).empty());
  // Sub is not below Other, and None names nothing, so both are unknown. They come back as
  // pointers to their lines, in file order.
  const auto unknown = UnknownKeys(f, toc);
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0]->key, "Other/Sub");
  EXPECT_EQ(unknown[1]->key, "None");
}

// ---- link texts ----

struct LinkRow {
  const char* name;
  const char* link;
  HtmlLinkKind kind;
  const char* target;
};

class BookLinks : public ::testing::TestWithParam<LinkRow> {};

TEST_P(BookLinks, BecomeWhatAPageCanShow) {
  // N3 is locked and not opened, so it has no page, and links to it resolve to nothing.
  const auto toc = Outline({{0, "Here", "N1"}, {0, "There", "N2"}, {0, "Locked", "N3"}});
  const BookPages pages = MakeBookPages(toc, EntryVisibility(toc, {}), Locks(toc, {"N3"}));
  BookTargets targets;
  targets.pages = &pages;
  targets.extension = ".html";
  // N1 has checkpoint "top" and N2 has "end" and "a b". The number bounds the item indexes: for
  // N2, item 3 keeps its anchor while item 5 is past the end.
  targets.notes[Id("N1")] = {{"top"}, 3};
  targets.notes[Id("N2")] = {{"end", "a b"}, 5};
  // Links are resolved from N1, which has a.txt attached at N1_files/a/a.txt.
  BookLinkResolver resolver(targets, Id("N1"),
                            {{BookLinkResolver::AttachmentKey("a.txt"), {"N1_files/a/a.txt", "a.txt"}}});
  const HtmlLink link = resolver.Resolve(GetParam().link);
  EXPECT_EQ(link.kind, GetParam().kind);
  EXPECT_EQ(link.target, GetParam().target);
}

// Note ids in link texts have the outline's 18 columns.
#define N1 "N1                "
#define N2 "N2                "
#define N3 "N3                "

// The two digits after @ pick the kind, and the text after $ is its argument. A jump keeps its
// page and drops a checkpoint or item it cannot place. A jump to a locked or unknown note, or one
// with a #T@ tail, becomes nothing. Attachments match in any case, but only on the note being
// resolved. Script and local-file addresses stay inert text. "/r" in a comment becomes a carriage
// return, and a blank in a checkpoint name becomes _20 in the anchor.
INSTANTIATE_TEST_SUITE_P(
    Rows, BookLinks,
    ::testing::Values(
        LinkRow{"too_short", "@0", HtmlLinkKind::None, ""},
        LinkRow{"checkpoint_here", "@01$top", HtmlLinkKind::Anchor, "top"},
        LinkRow{"checkpoint_missing", "@01$nowhere", HtmlLinkKind::None, ""},
        LinkRow{"jump_page", "@02$|" N2, HtmlLinkKind::Page, "N2.html"},
        LinkRow{"jump_checkpoint", "@02$Mend|" N2, HtmlLinkKind::Page, "N2.html#c-end"},
        LinkRow{"jump_checkpoint_escaped", "@02$Ma b|" N2, HtmlLinkKind::Page, "N2.html#c-a_20b"},
        LinkRow{"jump_checkpoint_missing", "@02$Mnone|" N2, HtmlLinkKind::Page, "N2.html"},
        LinkRow{"jump_item_long_form", "@02$3|0|3|7|" N2 "|", HtmlLinkKind::Page, "N2.html#i-3"},
        LinkRow{"jump_item_past_end", "@02$5|" N2, HtmlLinkKind::Page, "N2.html"},
        LinkRow{"jump_item_not_a_number", "@02$x|" N2, HtmlLinkKind::Page, "N2.html"},
        LinkRow{"jump_to_locked_note", "@02$|" N3, HtmlLinkKind::None, ""},
        LinkRow{"jump_to_missing_note", "@02$|NOPE", HtmlLinkKind::None, ""},
        LinkRow{"jump_nothing_kind", "@02$x|" N2 "|#T@", HtmlLinkKind::None, ""},
        LinkRow{"jump_attachment_here", "@02$a.txt|" N1 "|#F@", HtmlLinkKind::Download, "N1_files/a/a.txt"},
        LinkRow{"jump_attachment_other_note", "@02$a.txt|" N2 "|#F@", HtmlLinkKind::None, ""},
        LinkRow{"jump_external_file", "@02$c:\\a.doc|" N2 "|#D@", HtmlLinkKind::Inert, "c:\\a.doc"},
        LinkRow{"attachment", "@04$A.TXT", HtmlLinkKind::Download, "N1_files/a/a.txt"},
        LinkRow{"attachment_missing", "@04$b.txt", HtmlLinkKind::Inert, "b.txt"},
        LinkRow{"web", "@03$https://example.org/", HtmlLinkKind::Web, "https://example.org/"},
        LinkRow{"web_www", "@03$www.example.org", HtmlLinkKind::Web, "www.example.org"},
        LinkRow{"script_url", "@03$javascript:alert(1)", HtmlLinkKind::Inert, "javascript:alert(1)"},
        LinkRow{"local_file", "@03$c:\\readme.txt", HtmlLinkKind::Inert, "c:\\readme.txt"},
        LinkRow{"unknown_prefix", "abcd", HtmlLinkKind::Inert, "abcd"},
        LinkRow{"comment", "@05$one/rtwo", HtmlLinkKind::Popover, "one\rtwo"},
        LinkRow{"message", "@06$Hello", HtmlLinkKind::Popover, "Hello"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BookLinksJumps, ItemsOfOtherNotesAreCollectedForTheirAnchors) {
  Document doc;
  // Only item jumps to another note with a plain item number are collected: N2's items 3 and 4, in
  // both the short and long form. Checkpoint jumps, attachment jumps (#F@), non-numeric items and
  // local checkpoints add nothing.
  for (const char* tag : {"@02$3|" N2, "@02$4|0|4|2|" N2 "|", "@02$Mx|" N2, "@02$1|" N3 "|#F@", "@02$y|" N3, "@01$z"}) {
    Item item;
    item.tag = tag;
    doc.items.push_back(item);
  }
  // std::less<> lets the map be searched with keys of other string types without building a
  // std::string.
  std::map<std::string, std::set<int>, std::less<>> jumps;
  CollectItemJumps(doc, jumps);
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(jumps[Id("N2")], (std::set<int>{3, 4}));
}

// ---- the frame around hostile titles ----

struct TitleRow {
  const char* name;
  const char* title;
};

class HostileTitles : public ::testing::TestWithParam<TitleRow> {};

// The frame's outputs with every title set to `title`.
std::vector<std::string> FrameWith(const std::string& title) {
  const auto toc = Outline({{0, "first", "N1"}, {1, "second", "N2"}, {1, "third", "N3"}});
  BookPages pages = MakeBookPages(toc, EntryVisibility(toc, {}), Locks(toc));
  // Every title field is overwritten after the pages are built, so the hostile text reaches each
  // output without passing through the page model.
  for (std::string& t : pages.titles) t = title;
  for (PageEntry& p : pages.pages) p.title = title;
  for (OutlineLine& l : pages.outline) l.title = title;
  // The fixed identifier, date and cover keep the two runs identical apart from the title, so
  // their tag counts can be compared.
  BookInfo book{title, "en", "urn:uuid:00000000-0000-5000-8000-000000000000", "2024-01-01T00:00:00Z", "icon.jpg",
                "image/jpeg"};
  // Seven outputs are produced in the same order for both runs, so index i always compares the
  // same output.
  return {SiteIndex(book, pages),       SitePage(book, pages, 1, "notes.css", "<div></div>"),
          EpubNavigation(book, pages),  EpubNcx(book, pages),
          EpubPackage(book, pages, {}), EpubCover(book),
          EpubPage(book, pages, 1, "notes.css", "<div></div>")};
}

std::size_t Count(const std::string& s, char c) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), c)); }

// Every place a title lands in (element text of pages, navigation, package and NCX) opens no
// markup: each output has as many tags as with a plain title, and no control character.
TEST_P(HostileTitles, StayText) {
  const std::vector<std::string> hostile = FrameWith(GetParam().title), plain = FrameWith("plain");
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    // A title that opened markup would add a '<'. Escaped titles keep each count equal to the
    // plain run's.
    EXPECT_EQ(Count(hostile[i], '<'), Count(plain[i], '<')) << "output " << i;
    EXPECT_EQ(hostile[i].find("<script>"), std::string::npos);
    // Every control byte except newline, tab and carriage return must be absent from the output,
    // DEL included.
    for (unsigned char c : hostile[i]) EXPECT_TRUE((c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t' || c == '\r') << int(c);
  }
}

// The rows cover tags, quotes that would break an attribute, a path, control and escape bytes,
// comment and CDATA closers, and bytes that are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostileTitles,
    ::testing::Values(TitleRow{"script", "<script>alert(1)</script>"}, TitleRow{"markup", "<b>bold</b>"},
                      TitleRow{"double_quote", "a\"x\" onerror=\"alert(1)"},
                      TitleRow{"single_quote", "a'y' onerror='alert(1)"}, TitleRow{"path", "../../etc/passwd"},
                      TitleRow{"controls", "a\x01\x07\x1b[31mb\x7f"}, TitleRow{"comment_end", "--><!--"},
                      TitleRow{"cdata_end", "]]><x>"}, TitleRow{"not_utf8", "\xC3\x28\xFF"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BookLanguageTest, ChineseWhenItsCharactersCarryTheText) {
  // When Chinese characters carry the text the result is zh-CN. A few among English words leave it
  // en, and empty text gives en.
  EXPECT_EQ(BookLanguage("演示之书 Demo Book 欢迎 Welcome"), "zh-CN");
  EXPECT_EQ(BookLanguage("The reader opens a book and shows 目录"), "en");
  EXPECT_EQ(BookLanguage(""), "en");
}

}  // namespace
}  // namespace brenquil::exporting
