/*
 * Tests the book-building tools by building books from temporary source folders and reading the
 * result back as the reader does. The opened book, its header, its [st].txt outline and its nested
 * note archives are checked for settings, passwords, link tags and counts. Build errors and
 * warnings must name the file and line, and builds on any thread count must produce identical
 * books. Every book test starts from kSmallBook or a generated folder and overwrites single files
 * in it. Separate tests check that BufferedFile behaves like a TMemoryStream and that the scheme
 * archive builder orders, flags and protects its members.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"
#include "book/core/link_text.h"
#include "book/core/note_settings.h"
#include "book/core/toc.h"
#include "richview/core/rvf.h"
#include "tests/support_error.h"
#include "tests/support_source_tree.h"
#include "tools/book/book_builder.h"
#include "tools/book/buffered_file.h"
#include "tools/book/scheme_builder.h"
#include "skin/core/scheme_settings.h"
#include "brenquil/settings.h"

namespace brenquil::tool {
namespace {

using test::TempFolder;

const std::map<std::string, std::string> kSmallBook = {
    {"book.ini", "[Book]\nTitle=小书 Small\nListWidth=250\nWindowWidth=1100\nPassword=open sesame\n"},
    {"toc.txt", "One = a.md\n  Two = sub/b.md\n  Three = sub/c.md\nFour = a.md\n"},
    {"a.md", "---\nicon: 2\npopup: tip.md\npopup-caption: Tip\npopup-size: 310x200\nattachments: f.txt\n---\n"
             "# A\n[to b](sub/b.md#anchor) [file](attachment:f.txt) [web](https://x.org) [c](comment:hi)\n"},
    {"tip.md", "pop\n"},
    {"f.txt", "attached"},
    {"sub/b.md", "---\npassword: pw\n---\n<a name=\"anchor\"></a>B [back](../a.md) [sel](c.md#item=3,0,3,7)\n"},
    {"sub/c.md", "C [top](#top) [button](button:../a.md)\n"},
};

// The stream is declared before the archive, so it is constructed first and destroyed last,
// outliving the archive opened on it.
struct OpenedBook {
  TMemoryStream stream;
  TArchiver archive;
  BookHeader header;
  StTxt st;
};

// The bytes are written and the stream rewound to 0 before opening, so the archive is read from
// its start. The header comes from the archive comment, and its password is set before [st].txt is
// extracted.
void Open(const std::string& bytes, OpenedBook& book) {
  book.stream.WriteString(bytes);
  book.stream.SetPosition(0);
  book.archive.OpenArchive(book.stream, false);
  book.header = ParseBookHeader(book.archive.GetFileComment());
  book.archive.Password = book.header.archivePassword;
  std::string text;
  book.archive.ExtractToString("[st].txt", text);
  book.st = ParseStTxt(text);
}

// Builds kSmallBook and checks the header, the book settings, the outline and every note archive
// as the reader sees them.
TEST(BookBuilder, WritesWhatTheReaderReads) {
  TempFolder src;
  src.writeAll(kSmallBook);
  const BuiltBook built = BuildBook(ReadBookSource(src.path()));
  OpenedBook book;
  Open(built.bytes, book);
  EXPECT_EQ(book.header.marker, 'A');
  EXPECT_GE(book.header.version, 310);
  EXPECT_EQ(book.header.archivePassword.size(), 16u);
  EXPECT_EQ(book.st.bookPassword(), "open sesame");
  const BookWindowSettings s = ParseSettingsLine(book.st.settingsLine());
  EXPECT_EQ(s.title, "\xd0\xa1\xca\xe9 Small");  // the title in code page 936
  EXPECT_EQ(s.listWidth, 250);
  EXPECT_EQ(s.windowWidth, 1100);

  // FirstTocLine picks where the outline starts in [st].txt from the header's version, so the
  // header must be parsed first.
  const TocBuild toc = BuildToc(book.st.lines, FirstTocLine(book.header.version));
  ASSERT_FALSE(toc.error);
  ASSERT_EQ(toc.nodes.size(), 4u);
  std::vector<int> depths;
  std::set<std::string> ids;
  for (const TocNode& n : toc.nodes) {
    depths.push_back(n.depth);
    EXPECT_EQ(n.data.NoteId.size(), kNoteIdLength);
    ids.insert(n.data.NoteId);
  }
  EXPECT_EQ(ids.size(), 4u);  // unique identifiers
  // Depth comes from indentation in toc.txt: "One", "  Two", "  Three", "Four" give 0, 1, 1, 0.
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 1, 0}));
  // From "icon: 2" in a.md's front matter; the value keeps its trailing blank.
  EXPECT_EQ(toc.nodes[0].data.IconKind, "2 ");
  // Entry Two is sub/b.md, whose front matter holds "password: pw".
  EXPECT_TRUE(toc.nodes[1].data.locked());
  EXPECT_EQ(toc.nodes[1].data.Title, "Two");

  // Every entry has its note archive, with settings, text, and links that name real notes.
  std::vector<std::string> tags;
  // Each note is its own archive, stored in the book as NoteId plus the suffix. It is extracted to
  // memory, rewound, opened, and its password is taken from its own comment.
  for (const TocNode& n : toc.nodes) {
    TMemoryStream noteBytes;
    book.archive.ExtractToStream(n.data.NoteId + kNoteArchiveSuffix, noteBytes);
    noteBytes.SetPosition(0);
    TArchiver note;
    note.OpenArchive(noteBytes, false);
    note.Password = NoteArchivePassword(note.GetFileComment());
    std::string settingsText, rvf;
    note.ExtractToString(n.data.NoteId + kNoteSettingsSuffix, settingsText);
    note.ExtractToString(n.data.NoteId + kNoteTextSuffix, rvf);
    const NoteSettings settings = ParseNoteSettings(settingsText);
    // value() throws when the RVF does not parse, which fails the test.
    const Document doc = ReadRvf(reinterpret_cast<const std::uint8_t*>(rvf.data()), rvf.size()).value();
    for (const Item& item : doc.items)
      if (!item.tag.empty()) tags.push_back(item.tag);
    if (n.data.locked()) {
      EXPECT_EQ(UnscrambleText(settings.scrambledPassword, 11), "pw");
    }
    // Only the first entry is checked for the pop-up and attachment; Four uses the same a.md.
    if (n.data.Title == "One") {
      EXPECT_TRUE(settings.hasPopup);
      EXPECT_EQ(settings.popupWidth, 310);
      std::string attached, popup;
      note.ExtractToString("f.txt", attached);
      note.ExtractToString(n.data.NoteId + kNotePopupSuffix, popup);
      EXPECT_EQ(attached, "attached");
      EXPECT_FALSE(popup.empty());
    }
  }
  // Tags are gathered in outline order: a.md gives four, b.md two, c.md two, then a.md's four
  // again. For example, "[to b](sub/b.md#anchor)" becomes "@02$Manchor|" plus b's id, and
  // "c.md#item=3,0,3,7" becomes "@02$3|0|3|7|" plus c's id and a closing "|".
  const std::string a = toc.nodes[0].data.NoteId, b = toc.nodes[1].data.NoteId, c = toc.nodes[2].data.NoteId;
  const std::vector<std::string> expected = {"@02$Manchor|" + b, "@04$f.txt",       "@03$https://x.org",
                                             "@05$hi",           "@02$M|" + a,      "@02$3|0|3|7|" + c + "|",
                                             "@01$top",          "@02$M|" + a,      "@02$Manchor|" + b,
                                             "@04$f.txt",        "@03$https://x.org", "@05$hi"};
  EXPECT_EQ(tags, expected);
  // A jump's target must be the id of a note in the outline, so no jump link points nowhere.
  for (const std::string& tag : tags) {
    const ParsedLink link = ParseLinkText(tag);
    if (link.action == LinkAction::Jump) {
      EXPECT_TRUE(ids.count(link.jump.target)) << tag;
    }
  }
}

// Each row replaces one file of kSmallBook with content that must stop the build. Only the start
// of the message is compared, so messages may carry more text after it.
TEST(BookBuilder, ErrorsNameTheFileAndLine) {
  const struct {
    std::string file, content, expected;
  } rows[] = {
      {"sub/c.md", "line one\n[x](missing.md)\n", "sub/c.md:2: unresolved link 'missing.md'"},
      {"sub/c.md", "[x](attachment:none.pdf)\n", "sub/c.md:1: unresolved link 'attachment:none.pdf'"},
      {"toc.txt", "One = a.md\nTwo = nowhere.md\n", "toc.txt:2: missing note file 'nowhere.md'"},
      {"toc.txt", "One = a.md\n    Deep = sub/c.md\n", "toc.txt:2: an entry may be at most one level deeper"},
      {"sub/c.md", "![p](gone.png)\n", "sub/c.md:1: picture cannot be read: gone.png"},
      {"sub/c.md", "text\n\n![the peak](pic.png \"peak\")\n",
       "sub/c.md:3: unresolved link 'peak': no entry of the outline uses that note; a picture's title is its link"},
      {"book.ini", "[Book]\nTitle=T\nWindowWidth=50\n", "book.ini:3: WindowWidth must be above 100 (pixels), not 50"},
      {"book.ini", "[Book]\nListWidth=wide\n", "book.ini:2: ListWidth must be a whole number, not 'wide'"},
      // Link texts and the settings line are fields split at "|" and "%~,": a value holding one
      // would read back as other fields.
      {"sub/c.md", "[x](../a.md#item=3,0,3,7,9)\n",
       "sub/c.md:1: '../a.md#item=3,0,3,7,9': item= takes at most four numbers"},
      {"sub/c.md", "[x](../a.md#a|b)\n", "sub/c.md:1: '../a.md#a|b' cannot be written as a link"},
      {"book.ini", "[Book]\nTitle=a%~,b\n", "book.ini: the title 'a%~,b' cannot hold \"%~,\""},
      {"toc.txt", "One = a.md\n  Two = sub/b.md\n  Bad \xf0\x9f\x98\x80 = sub/c.md\n",
       "toc.txt:3: the title 'Bad \xf0\x9f\x98\x80' cannot be written in the book's code page " +
           std::to_string(settings::kAnsiCodePage) +
           "; the tools and the reader are built for another with cmake -DBRENQUIL_ANSI_CODEPAGE=N"},
  };
  // A fresh folder per row keeps one row's change from leaking into the next.
  for (const auto& r : rows) {
    TempFolder src;
    src.writeAll(kSmallBook);
    // Gives the titled-picture row a file starting with the PNG signature, so that row fails on
    // the title link and not on an unreadable picture.
    src.write("sub/pic.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'));
    src.write(r.file, r.content);
    try {
      BuildBook(ReadBookSource(src.path()));
      // Reaching here means BuildBook returned without throwing.
      ADD_FAILURE() << "no error for " << r.expected;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Source);
      EXPECT_EQ(std::string(e.what()).substr(0, r.expected.size()), r.expected);
    }
  }
}

// What the build ignores it names with its file and line, and builds the book all the same.
TEST(BookBuilder, UnknownSettingsAreWarnings) {
  // Rows whose unknown or misplaced settings must only warn. The whole warning list is compared
  // exactly, and an empty list means no warning at all.
  const struct {
    std::string file, content;
    std::vector<std::string> expected;
  } rows[] = {
      {"book.ini", "; comment\n[Book]\nTitel=T\nListWidth=200\n", {"book.ini:3: unknown key 'Titel'; ignored"}},
      {"book.ini", "Title=T\n[Book]\n[Window]\nWidth=3\n",
       {"book.ini:1: 'Title=T' comes before [Book]; ignored",
        "book.ini:3: unknown section '[Window]' is ignored; the settings are in [Book]"}},
      {"book.ini", "[book]\ntitle=T\nwindowwidth=101\n", {}},  // names in any case
      {"sub/c.md", "---\nicon: 1\ncolour: red\n---\ntext\n", {"sub/c.md:3: unknown front-matter key 'colour'; ignored"}},
      {"tip.md", "---\nsize: 3\n---\npop\n", {"tip.md:2: unknown front-matter key 'size'; ignored"}},
  };
  // Each row must still build; a throw here fails the test.
  for (const auto& r : rows) {
    TempFolder src;
    src.writeAll(kSmallBook);
    src.write(r.file, r.content);
    const BuiltBook built = BuildBook(ReadBookSource(src.path()));
    EXPECT_EQ(built.warnings, r.expected) << r.content;
  }
}

// Without book.ini a book has no settings of its own.
TEST(BookBuilder, BookIniMayBeAbsent) {
  // Removes book.ini after writing the base folder, so only its absence differs from kSmallBook.
  TempFolder src;
  src.writeAll(kSmallBook);
  std::filesystem::remove(src.path("book.ini"));
  const BuiltBook built = BuildBook(ReadBookSource(src.path()));
  EXPECT_TRUE(built.warnings.empty());
  OpenedBook book;
  Open(built.bytes, book);
  EXPECT_EQ(book.st.bookPassword(), "");
  const BookWindowSettings s = ParseSettingsLine(book.st.settingsLine());
  // The title may be absent or empty; both read as "".
  EXPECT_EQ(s.title.value_or(""), "");
  EXPECT_FALSE(s.listWidth);
  EXPECT_FALSE(s.windowWidth);
}

// The fenced block that follows a heading of docs/book-source.md.
std::string DocumentedBlock(const std::string& heading) {
  // The path is relative to the test data folder. When the heading is missing, at is npos and the
  // later finds from npos also give npos, so the check below returns empty. The opening fence must
  // be a bare ``` line, since open + 4 skips exactly its four characters.
  std::ifstream in(std::string(BRENQUIL_TEST_DATA) + "/../docs/book-source.md");
  const std::string doc{std::istreambuf_iterator<char>(in), {}};
  const std::size_t at = doc.find("\n" + heading + "\n");
  const std::size_t open = doc.find("```\n", at);
  const std::size_t close = doc.find("```\n", open + 4);
  if (at == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
  return doc.substr(open + 4, close - open - 4);
}

// The examples of the page an author copies from build as the page says.
TEST(BookBuilder, DocumentedExamplesBuildAsDocumented) {
  // Both blocks must be found; an empty result means the heading or its fence is gone from the
  // page.
  const std::string ini = DocumentedBlock("## book.ini"), front = DocumentedBlock("## Front matter");
  ASSERT_FALSE(ini.empty());
  ASSERT_FALSE(front.empty());
  TempFolder src;
  src.writeAll({{"book.ini", ini},
                {"toc.txt", "Welcome = notes/a.md\n"},
                {"notes/a.md", front + "# A\n[tip](attachment:a.pdf)\n"},
                {"notes/paper.jpg", "\xFF\xD8\xFF\xE0"},
                {"notes/tip.md", "pop\n"},
                {"notes/a.pdf", "%PDF"},
                {"notes/data/b.csv", "1,2"}});
  std::filesystem::create_directory(src.path("skin"));
  const BuiltBook built = BuildBook(ReadBookSource(src.path()));
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(built.warnings.empty()) << built.warnings.front();
  EXPECT_EQ(built.attachments, 2u);
  OpenedBook book;
  Open(built.bytes, book);
  // These values are the ones written in the documented book.ini block.
  EXPECT_EQ(book.st.bookPassword(), "secret");
  const BookWindowSettings s = ParseSettingsLine(book.st.settingsLine());
  EXPECT_EQ(s.title, "\xce\xd2\xb5\xc4\xca\xe9 My book");  // 我的书 in code page 936
  EXPECT_EQ(s.listWidth, 260);
  EXPECT_EQ(s.windowWidth, 1200);
  const TocBuild toc = BuildToc(book.st.lines, FirstTocLine(book.header.version));
  ASSERT_EQ(toc.nodes.size(), 1u);
  EXPECT_TRUE(toc.nodes[0].data.locked());
  EXPECT_EQ(toc.nodes[0].data.IconKind, "1 ");
}

// Counts come from one build of kSmallBook with c.md showing the same picture twice.
TEST(BookBuilder, CountsWhatTheBookHolds) {
  TempFolder src;
  src.writeAll(kSmallBook);
  src.write("sub/pic.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'));
  src.write("sub/c.md", "![one](pic.png) ![two](pic.png)\n");
  const BuiltBook built = BuildBook(ReadBookSource(src.path()));
  // entries counts outline lines (4), while notes counts distinct note files, pop-up included.
  EXPECT_EQ(built.entries, 4u);
  EXPECT_EQ(built.notes, 4u);        // a.md (twice in the outline), tip.md, sub/b.md, sub/c.md
  // Two references to one picture file count as two pictures.
  EXPECT_EQ(built.pictures, 2u);
  EXPECT_EQ(built.attachments, 2u);  // f.txt in both entries of a.md
}

// A source file that is there but cannot be read says why, instead of reading as empty.
TEST(BookBuilder, UnreadableSourceFilesSayWhy) {
  // Replacing each file by a directory keeps the name present but makes reading fail with EISDIR.
  // The whole message is compared, including the strerror text.
  for (const char* file : {"book.ini", "toc.txt"}) {
    TempFolder src;
    src.writeAll(kSmallBook);
    std::filesystem::remove(src.path(file));
    std::filesystem::create_directory(src.path(file));
    try {
      ReadBookSource(src.path());
      ADD_FAILURE() << file << " was read";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Source);
      EXPECT_EQ(std::string(e.what()), std::string(file) + ": cannot be read: " + std::strerror(EISDIR));
    }
  }
}

// Link syntax that stayed text is shown raw by the reader; the build says where, and keeps
// quiet about links that worked and about code, which is meant literally.
TEST(BookBuilder, WarnsWhereLinkSyntaxStayedText) {
  // Each row lists the start of each expected warning. A blank in a bare destination keeps the
  // link as text, while angle brackets, code spans and indented code blocks give no warning.
  const struct {
    std::string file, content;
    std::vector<std::string> expected;  // the start of each warning
  } rows[] = {
      {"sub/c.md", "line one\n[x](comment:two words)\n", {"sub/c.md:2: '](comment:two' did not become a link"}},
      {"sub/c.md", "---\nicon: 1\n---\n\n[x](message:a b) and [y](message:a b)\n\n[x](message:a b)\n",
       {"sub/c.md:5: '](message:a'", "sub/c.md:7: '](message:a'"}},  // one warning per line
      {"tip.md", "pop\n\n[**bold**](comment:x y)\n", {"tip.md:3: '](comment:x'"}},
      {"sub/c.md", "[x](<comment:two words>) [y](../a.md) `[code](a b)`\n\n    [block](a b)\n", {}},
  };
  for (const auto& r : rows) {
    TempFolder src;
    src.writeAll(kSmallBook);
    src.write(r.file, r.content);
    const BuiltBook built = BuildBook(ReadBookSource(src.path()));
    // Asserting the count first makes the indexed loop below stay in range.
    ASSERT_EQ(built.warnings.size(), r.expected.size()) << r.content;
    for (std::size_t i = 0; i < r.expected.size(); ++i)
      EXPECT_EQ(built.warnings[i].substr(0, r.expected[i].size()), r.expected[i]) << r.content;
  }
}

// A book of many notes: pop-ups, pictures, attachments packed and plain, locked notes, a note
// in two entries, and warnings in several notes.
TempFolder& ManyNotes() {
  // Built once and reused by every caller. toc.txt is written last, so its presence means all the
  // other files are already there.
  static TempFolder src;
  if (std::filesystem::exists(src.path("toc.txt"))) return src;
  std::string toc;
  src.write("pic.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'));
  src.write("tip.md", "pop [x](comment:a b)\n");
  src.write("a.txt", "attached");
  src.write("a.zip", "PK packed");
  // Forty notes, each linking to the next, with n39 wrapping to n0. Every third note (i % 3 == 2)
  // is indented under the one before, which is always at depth 0. Raw links in i % 9 == 0 give 5
  // notes (0, 9, 18, 27, 36), and "colour" in i % 7 == 0 gives 6 (0, 7, ..., 35).
  for (int i = 0; i < 40; ++i) {
    const std::string name = "n" + std::to_string(i) + ".md";
    toc += std::string(i % 3 == 2 ? "  " : "") + "Note " + std::to_string(i) + " 笔记 = " + name + "\n";
    std::string front;
    if (i % 4 == 0) front += "popup: tip.md\n";
    if (i % 5 == 0) front += "password: p" + std::to_string(i) + "\n";
    if (i % 6 == 0) front += "attachments: a.txt, a.zip\nbackground: pic.png\n";
    if (i % 7 == 0) front += "colour: red\n";
    src.write(name, (front.empty() ? "" : "---\n" + front + "---\n") + "# " + std::to_string(i) +
                        "\n中文 text [next](n" + std::to_string((i + 1) % 40) + ".md) ![p](pic.png)\n" +
                        (i % 9 == 0 ? "[raw](message:x y)\n" : ""));
  }
  // Adds a 41st entry reusing n3.md, so one note appears in two entries.
  src.write("toc.txt", toc + "Again = n3.md\n");
  return src;
}

// Every member of an archive in order with its method and attributes, note archives opened:
// what a reader gets. The build's time stamp, the same in every line of the outline, is left out.
void AddMembers(TArchiver& archive, const std::string& indent, const std::string& stamp, std::vector<std::string>& out) {
  // Lists members in archive order with method and attributes. Note archives are opened with their
  // own password and listed two spaces deeper instead of their bytes.
  for (int i = 0; i < archive.Count(); ++i) {
    const TDirItem& item = archive.Item(i);
    TMemoryStream content;
    archive.ExtractItem(i, content);
    out.push_back(indent + item.Name + " " + std::to_string(item.header.method) + " " +
                  std::to_string(item.header.externalAttributes));
    if (item.Name.ends_with(kNoteArchiveSuffix)) {
      content.SetPosition(0);
      TArchiver note;
      note.OpenArchive(content, false);
      note.Password = NoteArchivePassword(note.GetFileComment());
      const std::size_t before = out.size();
      AddMembers(note, indent + "  ", stamp, out);
      // A note archive must hold at least one member.
      EXPECT_GT(out.size(), before) << item.Name;
      continue;
    }
    std::string text = content.DataString();
    // Searching again from the same position is enough, because "<stamp>" cannot contain the
    // 14-digit stamp.
    for (std::size_t at = text.find(stamp); at != std::string::npos; at = text.find(stamp, at))
      text.replace(at, stamp.size(), "<stamp>");
    out.push_back(text);
  }
}

std::vector<std::string> Members(const std::string& bytes) {
  OpenedBook book;
  Open(bytes, book);
  // at(0) throws when the outline is empty; the stamp is the first entry's Column38Text.
  const std::string stamp = BuildToc(book.st.lines, FirstTocLine(book.header.version)).nodes.at(0).data.Column38Text;
  EXPECT_EQ(stamp.size(), 14u);  // yyyymmddhhmmss
  std::vector<std::string> out;
  // An empty stamp would make the replace loop match at the same spot forever, so it returns
  // before listing.
  if (stamp.empty()) return out;
  AddMembers(book.archive, "", stamp, out);
  return out;
}

// Notes are built on several threads; the book holds what a build on one thread writes, member
// for member and in the same order, with the same warnings and counts.
TEST(BookBuilder, EveryThreadCountWritesTheSameBook) {
  // One source read is built on 1 thread and then on 2, 3 and 8. Each parallel book must match the
  // serial one member for member after stamps are masked.
  const BookSource source = ReadBookSource(ManyNotes().path());
  BuildOptions one;
  one.threads = 1;
  const BuiltBook serial = BuildBook(source, one);
  const std::vector<std::string> expected = Members(serial.bytes);
  ASSERT_GT(expected.size(), 200u);
  // Raw link syntax in tip.md (once) and n0, n9 ... n36; an unknown key in n0, n7 ... n35.
  EXPECT_EQ(serial.warnings.size(), 1u + 5u + 6u);
  for (unsigned threads : {2u, 3u, 8u}) {
    BuildOptions many;
    many.threads = threads;
    std::vector<std::size_t> progress;
    // The callback's first argument is recorded; it must run once per entry, counting 1, 2, ... 41
    // in order whatever the thread count.
    many.progress = [&](std::size_t done, std::size_t, std::size_t) { progress.push_back(done); };
    const BuiltBook parallel = BuildBook(source, many);
    EXPECT_EQ(Members(parallel.bytes), expected) << threads;
    EXPECT_EQ(parallel.warnings, serial.warnings) << threads;
    // size must equal the length of the returned bytes.
    EXPECT_EQ(parallel.size, parallel.bytes.size());
    EXPECT_EQ(std::make_tuple(parallel.notes, parallel.pictures, parallel.attachments, parallel.indexSize),
              std::make_tuple(serial.notes, serial.pictures, serial.attachments, serial.indexSize));
    ASSERT_EQ(progress.size(), source.entries.size());
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], i + 1);
  }
}

// Notes further on may fail first on another thread; the build still reports the first
// problem in the order of the outline, as a build on one thread does.
TEST(BookBuilder, TheFirstProblemOfTheOutlineIsReported) {
  // Thirty notes, where n7 and n21 to n29 hold unresolved links. On 4 threads a later note may
  // fail before n7, but the error must still name n7.
  TempFolder src;
  std::string toc;
  for (int i = 0; i < 30; ++i) {
    toc += "N" + std::to_string(i) + " = n" + std::to_string(i) + ".md\n";
    src.write("n" + std::to_string(i) + ".md", i == 7 || i > 20 ? "[x](missing" + std::to_string(i) + ".md)\n" : "ok\n");
  }
  src.write("toc.txt", toc);
  const BookSource source = ReadBookSource(src.path());
  for (unsigned threads : {1u, 4u}) {
    BuildOptions options;
    options.threads = threads;
    try {
      BuildBook(source, options);
      ADD_FAILURE() << "no error on " << threads << " threads";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Source);
      // The first 36 characters cover the file, line and the start of the link name.
      EXPECT_EQ(std::string(e.what()).substr(0, 36), "n7.md:1: unresolved link 'missing7.m") << threads;
    }
  }
}

// The demo's comment, message and picture links have blanks in their destinations: they are
// links in the book, not Markdown shown as text.
TEST(BookBuilder, DemoLinksWithBlanksAreLinks) {
  // Builds the demo book folder beside the test data and expects no warnings.
  const BuiltBook built = BuildBook(ReadBookSource(std::string(BRENQUIL_TEST_DATA) + "/../demo"));
  EXPECT_TRUE(built.warnings.empty());
  OpenedBook book;
  Open(built.bytes, book);
  // Only jump items with tags starting "@05$" or "@06$" are collected. The expected multiset has
  // exactly one text link of each and one hot picture with "@06$".
  std::multiset<std::string> links;  // kind of item and the start of its link text
  for (const TocNode& n : BuildToc(book.st.lines, FirstTocLine(book.header.version)).nodes) {
    TMemoryStream noteBytes;
    book.archive.ExtractToStream(n.data.NoteId + kNoteArchiveSuffix, noteBytes);
    noteBytes.SetPosition(0);
    TArchiver note;
    note.OpenArchive(noteBytes, false);
    note.Password = NoteArchivePassword(note.GetFileComment());
    std::string rvf;
    note.ExtractToString(n.data.NoteId + kNoteTextSuffix, rvf);
    const Document doc = ReadRvf(reinterpret_cast<const std::uint8_t*>(rvf.data()), rvf.size()).value();
    for (const Item& item : doc.items)
      if (IsJumpItem(doc, item) && (item.tag.starts_with("@05$") || item.tag.starts_with("@06$")))
        links.insert((item.kind == ItemKind::HotPicture ? "picture " : "text ") + item.tag.substr(0, 4));
  }
  EXPECT_EQ(links, (std::multiset<std::string>{"text @05$", "text @06$", "picture @06$"}));
}

// The book's file keeps its newest bytes in memory and goes back to the file for older ones:
// whatever is written, read, cut or extended reads as from a stream held wholly in memory.
TEST(BufferedFile, ReadsAsAStreamInMemory) {
  // Every step is applied to both the file and a TMemoryStream. Sizes and positions are compared
  // after each step, and the bytes on disk are compared at the end.
  TempFolder dir;
  const std::string path = dir.path("f");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  BufferedFile file(fd, path);
  TMemoryStream memory;
  // Offsets and lengths around kBufferSize make writes, reads and cuts cross from the buffered
  // bytes into the part held only in the file.
  const std::int64_t big = static_cast<std::int64_t>(BufferedFile::kBufferSize);
  const struct {
    char op;  // w: write `size` bytes at `at`; r: read `size` bytes at `at`; s: set the size to `at`
    std::int64_t at, size;
  } steps[] = {
      {'w', 0, 100},             {'w', 10, 20},        {'r', 0, 100},           {'w', 100, big + 5},  // spills
      {'w', 50, 200},            {'r', 0, big + 200},  {'w', big, 300},         {'r', big - 10, 400},
      {'w', big + 1000, 10},     {'r', big + 90, 2000}, {'s', big + 500, 0},    {'r', big + 400, 200},
      {'s', 60, 0},              {'r', 0, 100},        {'w', 60, 2 * big + 7},  {'w', 3, 9},
      {'s', 2 * big + 100, 0},   {'r', 2 * big, 200},  {'r', 5, 50},
  };
  // The uint8_t wraps, and since 7 and 256 share no factor the pattern repeats only every 256
  // bytes, so misplaced bytes show up as differences.
  std::uint8_t next = 1;
  for (const auto& step : steps) {
    const std::string where = std::string(1, step.op) + " " + std::to_string(step.at);
    if (step.op == 'w') {
      std::string bytes(static_cast<std::size_t>(step.size), '\0');
      for (char& c : bytes) c = static_cast<char>(next += 7);
      for (TStream* s : {static_cast<TStream*>(&file), static_cast<TStream*>(&memory)}) {
        s->SetPosition(step.at);
        s->WriteString(bytes);
      }
    } else if (step.op == 's') {
      file.SetSize(step.at);
      memory.SetSize(step.at);
    } else {
      std::string a(static_cast<std::size_t>(step.size), '\0'), b = a;
      file.SetPosition(step.at);
      memory.SetPosition(step.at);
      // Read counts must match for short reads too. After the size is cut to big + 500, reading
      // 200 at big + 400 gives 100 bytes, and after the size is set to 2 * big + 100, reading 200
      // at 2 * big also gives 100.
      EXPECT_EQ(file.Read(a.data(), a.size()), memory.Read(b.data(), b.size())) << where;
      EXPECT_TRUE(a == b) << where;
    }
    EXPECT_EQ(file.Size(), memory.Size()) << where;
    EXPECT_EQ(file.Position(), memory.Position()) << where;
  }
  // The disk comparison comes after Close, so everything still held in memory must be in the file
  // by then.
  file.Close();
  EXPECT_TRUE(dir.read("f") == memory.DataString());
}

// Builds a scheme archive from two .jpg files and sizes.ini. Names lose their extension and come
// in the order ExeICO, ExeTL, then [st].txt last, and the comment is the scheme's name.
TEST(SchemeBuilder, MembersInOrderWithAttributesPasswordAndSizes) {
  TempFolder dir;
  const std::string jpeg = "\xFF\xD8\xFF\xE0 not really a picture";
  dir.write("ExeTL.jpg", jpeg);
  dir.write("ExeICO.jpg", jpeg);
  dir.write("sizes.ini", "[Window]\nExeTW=60\n");
  TMemoryStream out;
  out.WriteString(BuildSchemeArchive(dir.path(), "Blue"));
  out.SetPosition(0);
  TArchiver scheme;
  scheme.OpenArchive(out, false);
  EXPECT_EQ(scheme.GetFileComment(), "Blue");
  ASSERT_EQ(scheme.Count(), 3);
  EXPECT_EQ(scheme.Item(0).Name, "ExeICO");
  EXPECT_EQ(scheme.Item(1).Name, "ExeTL");
  EXPECT_EQ(scheme.Item(2).Name, "[st].txt");
  // Pictures carry attribute 32 and the settings member carries 2.
  EXPECT_EQ(scheme.Item(0).header.externalAttributes, 32u);
  EXPECT_EQ(scheme.Item(2).header.externalAttributes, 2u);
  // The password is set only after the listing checks, so it is needed for extraction and not for
  // reading names or attributes.
  scheme.Password = settings::kSchemePassword;
  std::string st, tl;
  scheme.ExtractToString("[st].txt", st);
  scheme.ExtractToString("ExeTL", tl);
  EXPECT_EQ(tl, jpeg);
  const SchemeSettings s = ParseSchemeSettings(st);
  // ExeTW=60 from sizes.ini lands in sizes[2]; sizes[0] had no entry in sizes.ini and reads 137.
  EXPECT_EQ(s.sizes[2], 60);
  EXPECT_EQ(s.sizes[0], 137);
  EXPECT_TRUE(s.pictures[0]);
  EXPECT_TRUE(s.pictures[1]);
  EXPECT_FALSE(s.pictures[2]);

  // A third .jpg whose content does not begin like the other two must stop the build with a source
  // error.
  dir.write("ExeTC.jpg", "GIF89a");
  EXPECT_EQ(test::ThrownKind([&] { BuildSchemeArchive(dir.path(), "Blue"); }), ErrorKind::Source);
}

}  // namespace
}  // namespace brenquil::tool
