// The export command on a built book: what a locked entry or note keeps back stays out of every
// byte written unless its password is given, titles from the book stay text, a branch exports
// alone, and a folder that holds other files is written into only when asked, never through a
// link.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tests/archive/temp_folder.h"
#include "tests/support_source_tree.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

namespace fs = std::filesystem;

// Words that only locked entries hold; none may reach the output without their passwords.
const std::vector<std::string> kSecrets = {"SECRETTITLE", "SECRETTEXT", "SECRETCHILDTITLE", "SECRETCHILDTEXT",
                                           "SECRETNOTE", "SECRETFILE"};

// The whole suite shares one built book in one folder. Each test writes its outputs under names no
// other test uses, so adding a test needs fresh output names.
class ExportBook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // This is a heap-held static, so the folder and the book in it last for the whole suite and
    // are removed only in TearDownTestSuite.
    dir_ = new TempFolder;
    TempFolder& d = *dir_;
    d.writeAll({
        {"src/book.ini", "[Book]\nTitle=Export <b>&amp; \"book\"</b>\n"},
        {"src/toc.txt",
         "Open <script>alert(1)</script> \"q\" 'a' ../x = notes/open.md\n"
         "  Child = notes/child.md\n"
         "Locked SECRETTITLE = notes/locked.md\n"
         "  Inside SECRETCHILDTITLE = notes/inside.md\n"
         "Last = notes/last.md\n"},
        {"src/notes/open.md",
         "---\nattachments: a.txt\n---\n# Open\n\n"
         "[child](child.md#item=1) [locked](locked.md) [inside](inside.md) [file](attachment:a.txt) "
         "[web](https://example.org/) [here](#end)\n\n<a name=\"end\"></a>end\n"},
        {"src/notes/a.txt", "attached text\n"},
        {"src/notes/child.md", "# Child\n\nline one\n\nline two\n"},
        {"src/notes/locked.md",
         "---\npassword: pw1\nattachments: s.txt\n---\nSECRETTEXT [file](attachment:s.txt)\n"},
        {"src/notes/s.txt", "SECRETFILE\n"},
        {"src/notes/inside.md", "SECRETCHILDTEXT\n"},
        {"src/notes/last.md", "---\npassword: pw2\n---\nSECRETNOTE\n"},
    });
    // The source has an open entry with a child, a locked entry (pw1) with a child in its branch,
    // and a last note with its own password (pw2). Titles carry markup, quotes and a ".." segment,
    // and the book title in book.ini carries markup as well.
    const ToolResult built = RunTool({"build", d.path("src"), d.path("book.bbg"), "-q"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string path(const std::string& name) { return dir_->path(name); }

  // Every byte below a folder, with each file's path.
  static std::string folderBytes(const std::string& folder) {
    std::string all;
    // Path names are added as well as contents, so a secret that leaks into a file or folder name
    // is caught too.
    for (const auto& f : fs::recursive_directory_iterator(folder)) {
      all += f.path().string() + "\n";
      if (f.is_regular_file()) all += ReadFile(f.path().string());
    }
    return all;
  }
  // Every member of a ZIP file, read back with the archive library: names and bytes.
  static std::string zipBytes(const std::string& file, std::vector<std::string>* names = nullptr) {
    TReadOnlyFileStream stream(file);
    TArchiver zip;
    zip.OpenArchive(stream, false);
    EXPECT_TRUE(zip.IsZipFamily());
    std::string all;
    for (int i = 0; i < zip.Count(); ++i) {
      TMemoryStream data;
      zip.ExtractItem(i, data);
      if (names) names->push_back(zip.Item(i).Name);
      // Each member adds its name and its extracted bytes, so secrets are searched for in both.
      all += zip.Item(i).Name + "\n" + data.DataString();
    }
    return all;
  }
  // The NoteId the outline gives the entry whose title starts with `title`, from `info`.
  static std::string idOf(const std::string& title) {
    const std::string out = RunTool({"info", path("book.bbg")}).out;
    // Each entry's line in the info outline starts with its title, and child titles are indented.
    // The NoteId follows in "  (" … ")". This finds the first line that starts with the given
    // text, so callers add the leading blanks to reach a child.
    const std::size_t line = out.find("\n" + title);
    const std::size_t open = out.find("  (", line), close = out.find(')', open);
    // When no line starts with the title, the result is empty.
    return line == std::string::npos ? "" : out.substr(open + 3, close - open - 3);
  }
  static void expectNoSecrets(const std::string& bytes, const std::string& what) {
    // Each leaked word is reported together with the output it was found in.
    for (const std::string& s : kSecrets) EXPECT_EQ(bytes.find(s), std::string::npos) << s << " in " << what;
  }

  static TempFolder* dir_;
};
TempFolder* ExportBook::dir_ = nullptr;

// Without passwords the export only partly succeeds. It exits with 1, names each left-out entry by
// title on stderr, and counts the locked branch's child as one entry below it. The remaining
// pages, index.html among them, are still written.
TEST_F(ExportBook, LockedEntriesAndNotesStayOutOfEveryByteAndAreNamed) {
  const ToolResult site = RunTool({"export", path("book.bbg"), "--html", path("shut-site")});
  EXPECT_EQ(site.exitCode, 1);
  EXPECT_NE(site.err.find("left out: Locked SECRETTITLE"), std::string::npos) << site.err;
  EXPECT_NE(site.err.find("and 1 entry below it"), std::string::npos) << site.err;
  EXPECT_NE(site.err.find("left out: Last"), std::string::npos) << site.err;
  expectNoSecrets(folderBytes(path("shut-site")), "the site");
  EXPECT_TRUE(fs::exists(path("shut-site/index.html")));

  const ToolResult epub = RunTool({"export", path("book.bbg"), "--epub", path("shut.epub")});
  EXPECT_EQ(epub.exitCode, 1);
  std::vector<std::string> names;
  expectNoSecrets(zipBytes(path("shut.epub"), &names), "the EPUB");
  ASSERT_FALSE(names.empty());
  // The EPUB container format needs mimetype as the first member of the ZIP.
  EXPECT_EQ(names.front(), "mimetype");
}

TEST_F(ExportBook, PasswordsByNoteIdOrTitlePathOpenThem) {
  // A title path for the locked entry, and for the locked note a wrong line before a right one.
  WriteFile(path("passwords.txt"), "Locked SECRETTITLE\tpw1\nLast\twrong\n Last \tpw2\n");
  // Each line is a key, a tab and a password. Keys are trimmed, so " Last " matches Last, and the
  // wrong password on the line before does not stop the right one from opening the note.
  const ToolResult site =
      RunTool({"export", path("book.bbg"), "--html", path("open-site"), "--password-file", path("passwords.txt")});
  EXPECT_EQ(site.exitCode, 0) << site.err;
  const std::string all = folderBytes(path("open-site"));
  // With both passwords, every secret appears in the site, including the locked titles.
  for (const std::string& s : kSecrets) EXPECT_NE(all.find(s), std::string::npos) << s;

  const ToolResult epub =
      RunTool({"export", path("book.bbg"), "--epub", path("open.epub"), "--password-file", path("passwords.txt")});
  EXPECT_EQ(epub.exitCode, 0) << epub.err;
  const std::string packed = zipBytes(path("open.epub"));
  // In the EPUB, the note texts and the locked attachment are checked.
  for (const char* s : {"SECRETTEXT", "SECRETCHILDTEXT", "SECRETNOTE", "SECRETFILE"})
    EXPECT_NE(packed.find(s), std::string::npos) << s;
}

TEST_F(ExportBook, BadPasswordFilesAreRefusedAndUnknownKeysSaid) {
  WriteFile(path("bad.txt"), "Locked SECRETTITLE pw1\n");
  const ToolResult bad = RunTool({"export", path("book.bbg"), "--html", path("bad-site"), "--password-file", path("bad.txt")});
  // A malformed password file is a usage error. The exit code is 2 and no output folder is
  // created.
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("line 1: no tab"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(path("bad-site")));

  WriteFile(path("unknown.txt"), "Nowhere/At all\tx\n");
  const ToolResult unknown =
      RunTool({"export", path("book.bbg"), "--html", path("unknown-site"), "--password-file", path("unknown.txt")});
  // A key that names no entry is reported by line and name. This test checks only the message, not
  // the exit code.
  EXPECT_NE(unknown.err.find("line 1 names Nowhere/At all, which the book does not have"), std::string::npos)
      << unknown.err;
}

TEST_F(ExportBook, TitlesFromTheBookStayText) {
  // Only the Open branch is exported, so its title, with its script markup and ".." segment, lands
  // in index.html.
  ASSERT_EQ(RunTool({"export", path("book.bbg"), "--html", path("titles"), "--note", idOf("Open")}).exitCode, 0);
  const std::string index = ReadFile(path("titles/index.html"));
  EXPECT_EQ(index.find("<script>alert"), std::string::npos);
  // Markup from titles is escaped into entities rather than dropped. No raw <b> is left, so the
  // book title from book.ini is escaped too.
  EXPECT_NE(index.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(index.find("<b>"), std::string::npos);
  // Nothing is written outside the folder, whatever a title says.
  for (const auto& f : fs::recursive_directory_iterator(path("titles")))
    EXPECT_EQ(f.path().string().find(".."), std::string::npos) << f.path();
  // The "../x" in the title must not create anything next to the output folder.
  EXPECT_FALSE(fs::exists(path("x")));
}

TEST_F(ExportBook, ABranchExportsAloneWithRelativeLinks) {
  // The child has nothing below it, so its branch gives exactly one page besides index.html.
  const ToolResult r = RunTool({"export", path("book.bbg"), "--html", path("branch"), "--note", idOf("  Child")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> pages;
  for (const auto& f : fs::directory_iterator(path("branch")))
    if (f.path().extension() == ".html" && f.path().filename() != "index.html") pages.push_back(f.path().filename());
  EXPECT_EQ(pages.size(), 1u);

  // The whole export exits with 1 because of the locked entries, but its links can still be
  // checked. No href is absolute and none uses file:. Item jumps become #i-N, in-note anchors
  // become #c-name, and attachments become download links in a per-note _files folder.
  ASSERT_EQ(RunTool({"export", path("book.bbg"), "--html", path("whole")}).exitCode, 1);
  const std::string all = folderBytes(path("whole"));
  EXPECT_EQ(all.find("href=\"/"), std::string::npos);
  EXPECT_EQ(all.find("file:"), std::string::npos);
  EXPECT_NE(all.find("#i-1\""), std::string::npos);   // a jump to an item of the child
  // "[here](#end)" in open.md becomes #c-end, and "child.md#item=1" becomes the #i-1 jump checked
  // above.
  EXPECT_NE(all.find("href=\"#c-end\""), std::string::npos);
  EXPECT_NE(all.find("_files/a/a.txt\" download=\"a.txt\""), std::string::npos);
  // The attachment is found by walking the output, so the check does not depend on the file name
  // of the page that holds it.
  EXPECT_EQ(ReadFile(path("whole") + "/" + [&] {
              for (const auto& f : fs::recursive_directory_iterator(path("whole")))
                if (f.path().filename() == "a.txt") return fs::relative(f.path(), path("whole")).string();
              return std::string("missing");
            }()),
            "attached text\n");

  // A title path through a locked branch finds no entry without the branch's password, so the
  // export fails with 1.
  const ToolResult none = RunTool({"export", path("book.bbg"), "--html", path("none"), "--note", "Locked SECRETTITLE/Inside SECRETCHILDTITLE"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no such entry"), std::string::npos) << none.err;
}

TEST_F(ExportBook, AFolderWithOtherFilesIsWrittenOnlyWithForceAndNeverThroughALink) {
  fs::create_directories(path("full"));
  WriteFile(path("full/mine.txt"), "mine");
  // Without --force, a folder that holds a foreign file is refused, and nothing is added to it.
  const ToolResult refused = RunTool({"export", path("book.bbg"), "--html", path("full")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("is not empty"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(path("full/index.html")));

  // With --force the export writes beside the foreign file and keeps it. Exit code 1 comes from
  // the locked entries.
  EXPECT_EQ(RunTool({"export", path("book.bbg"), "--html", path("full"), "--force"}).exitCode, 1);  // the locked ones
  EXPECT_EQ(ReadFile(path("full/mine.txt")), "mine");
  EXPECT_TRUE(fs::exists(path("full/index.html")));
  // Again over its own files: replaced in place.
  EXPECT_EQ(RunTool({"export", path("book.bbg"), "--html", path("full"), "--force"}).exitCode, 1);

  // The outside file must keep its contents after an export into this folder.
  fs::create_directories(path("linked"));
  WriteFile(path("outside.txt"), "outside");
  // A symlink that has an output file's name is not followed. The export refuses it, and the file
  // it points to is untouched.
  fs::create_symlink(path("outside.txt"), path("linked/index.html"));
  const ToolResult linked = RunTool({"export", path("book.bbg"), "--html", path("linked"), "--force"});
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_NE(linked.err.find("not a regular file"), std::string::npos) << linked.err;
  EXPECT_EQ(ReadFile(path("outside.txt")), "outside");
}

TEST_F(ExportBook, TheSameBookGivesTheSameEpubAndIdentifier) {
  // Both exits are 1 because locked entries are left out, yet each EPUB is still written.
  ASSERT_EQ(RunTool({"export", path("book.bbg"), "--epub", path("one.epub")}).exitCode, 1);
  ASSERT_EQ(RunTool({"export", path("book.bbg"), "--epub", path("two.epub")}).exitCode, 1);
  // Two runs over the same book must give byte-identical files, so nothing that changes between
  // runs may enter the EPUB.
  EXPECT_EQ(ReadFile(path("one.epub")), ReadFile(path("two.epub")));
  const std::string packed = zipBytes(path("one.epub"));
  const std::size_t id = packed.find("<dc:identifier id=\"bookid\">urn:uuid:");
  ASSERT_NE(id, std::string::npos);
  // The identifier is urn:uuid: followed by exactly 36 characters, the length of a UUID written
  // with hyphens.
  EXPECT_EQ(packed.find("</dc:identifier>", id) - id, std::string("<dc:identifier id=\"bookid\">urn:uuid:").size() + 36);
  // The book title is English text, so the language is en.
  EXPECT_NE(packed.find("<dc:language>en</dc:language>"), std::string::npos);
}

TEST_F(ExportBook, ABookPasswordIsAsked) {
  // This book is built with a book-wide password. Export exits with 3 both when no password is
  // given and when a wrong one is, and without a password it writes no index.
  TempFolder src;
  src.writeAll({{"book.ini", "[Book]\nTitle=T\nPassword=secret\n"}, {"toc.txt", "One = a.md\n"}, {"a.md", "text\n"}});
  ASSERT_EQ(RunTool({"build", src.path(), path("protected.bbg"), "-q"}).exitCode, 0);
  EXPECT_EQ(RunTool({"export", path("protected.bbg"), "--html", path("p1")}).exitCode, 3);
  EXPECT_FALSE(fs::exists(path("p1/index.html")));
  EXPECT_EQ(RunTool({"export", path("protected.bbg"), "--html", path("p2"), "--password", "wrong"}).exitCode, 3);
  EXPECT_EQ(RunTool({"export", path("protected.bbg"), "--html", path("p3"), "--password", "secret"}).exitCode, 0);
}

TEST_F(ExportBook, UsageWantsOneOutput) {
  // No output option, or both options at once, is a usage error with exit code 2.
  EXPECT_EQ(RunTool({"export", path("book.bbg")}).exitCode, 2);
  EXPECT_EQ(RunTool({"export", path("book.bbg"), "--html", path("u"), "--epub", path("u.epub")}).exitCode, 2);
  // Naming the book itself as the EPUB output fails with 1, and the book file keeps its bytes.
  EXPECT_EQ(RunTool({"export", path("book.bbg"), "--epub", path("book.bbg")}).exitCode, 1);
  EXPECT_GT(fs::file_size(path("book.bbg")), 0u);
}

}  // namespace
}  // namespace brenquil::test
