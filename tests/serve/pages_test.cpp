// The server's downloads and page furniture over a small book: EPUBs of the book and of a
// branch as each session may see them, a note's attachments, the suggestion script, and the
// outline and the search that work without it.
#include <gtest/gtest.h>

#include <regex>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tests/archive/temp_folder.h"
#include "tests/serve/http_client.h"
#include "tests/serve/running_server.h"
#include "tests/support_source_tree.h"
#include "tests/tools/tool_runner.h"
#include "tools/book/served_book.h"

namespace brenquil::test {
namespace {

// Sources for a small book: book.ini gives the title, toc.txt the outline by indentation with each
// line naming a title and its file, and a note's front matter sets a password or attachments.
// Titles hold entity text and tags so the tests can check they are escaped exactly once. The
// vault's password also hides its child Inside.
const std::map<std::string, std::string> kBook = {
    {"book.ini", "[Book]\nTitle=Pages &amp; <b>co</b>\n"},
    {"toc.txt", "Tom &amp; <b>Jerry</b> \"q\" = tom.md\n"
                "  Branch child = child.md\n"
                "Vault = vault.md\n"
                "  Inside = inside.md\n"
                "Files = files.md\n"},
    {"tom.md", "Tom likes cheese.\n"},
    {"child.md", "The child counts mice.\n"},
    {"vault.md", "---\npassword: vault pw\nattachments: secret.txt\n---\nThe vault holds zephyr.\n"},
    {"inside.md", "Inside lives a quokka.\n"},
    {"files.md", "---\nattachments: notes.txt, x\n---\nSee [the notes](attachment:notes.txt).\n"},
    {"notes.txt", "plain notes\n"},
    {"x", "escaped bytes\n"},
    {"secret.txt", "secret wombat\n"},
};
// Entry indices in outline order: Tom 0, Branch child 1, Vault 2, Inside 3, Files 4.
constexpr std::size_t kTom = 0, kVault = 2, kFiles = 4;

// Renames an attachment of the note of `entry` in the book at `path` through the archive
// library: a book made elsewhere may hold any name, which the tool would refuse to store.
void NameAttachment(const std::string& path, std::size_t entry, const std::string& from, const std::string& to) {
  // The note's member in the book is its NoteId plus .SKK; it is extracted with the tool, renamed
  // inside with the archive library, then added back under the same member name.
  const std::string noteId = tool::OpenServedBook(path)->toc().record(entry).NoteId;
  TempFolder work;
  const std::string member = noteId + ".SKK", file = work.path("note");
  ASSERT_EQ(RunTool({"extract", path, member, "-o", file, "-q"}).exitCode, 0);
  {
    TArchiver note;
    note.FileName = file;
    note.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
    int index = -1;
    for (int i = 0; i < note.Count(); ++i)
      if (note.Item(i).Name == from) index = i;
    ASSERT_GE(index, 0);
    note.RenameItem(index, to);
    note.Close();
  }
  const ToolResult added = RunTool({"add", path, member + "=" + file, "-q"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
}

class Pages : public ::testing::Test {
 protected:
  // The book is built once for the suite, its attachment x renamed to ../../x, and one server
  // started; the vault (entry 2) is then unlocked over HTTP, which answers 303, and the session
  // cookie is kept as a ready header line.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    TempFolder src;
    src.writeAll(kBook);
    const ToolResult built = RunTool({"build", src.path(), folder_->path("pages.bbg"), "-q"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    NameAttachment(folder_->path("pages.bbg"), kFiles, "x", "../../x");
    server_ = new RunningServer({folder_->path("pages.bbg")});
    book_ = "/book/" + serve::Library::IdOf(folder_->path("pages.bbg"));
    const HttpAnswer unlocked = Post(server_->port(), book_ + "/unlock", "entry=2&password=vault+pw");
    ASSERT_EQ(unlocked.status, 303);
    const std::string set = unlocked.header("set-cookie");
    // Only the name=value part of Set-Cookie, up to the first semicolon, goes into the Cookie
    // header.
    unlocked_ = "Cookie: " + set.substr(0, set.find(';')) + "\r\n";
  }
  static void TearDownTestSuite() {
    // The server goes before the folder that holds its book.
    delete server_;
    delete folder_;
  }
  static HttpAnswer get(const std::string& target, const std::string& headers = {}) {
    return Fetch(server_->port(), target, headers);
  }
  static std::string note(std::size_t entry) { return book_ + "/note/" + std::to_string(entry); }

  // Shared by every test in the suite: set in SetUpTestSuite and deleted in TearDownTestSuite.
  static TempFolder* folder_;
  static RunningServer* server_;
  static std::string book_, unlocked_;
};
TempFolder* Pages::folder_ = nullptr;
RunningServer* Pages::server_ = nullptr;
std::string Pages::book_, Pages::unlocked_;

// A request, with the session that unlocked the vault or without, and the texts its answer must
// and must not hold.
struct TextRow {
  const char* name;
  std::string target;
  bool unlocked;
  std::vector<std::string> mustHave, mustNotHave;
};

// Searches the raw text, so a hit may come from anywhere in the answer; the whole answer is
// printed only for a text that is missing.
void ExpectTexts(const std::string& answer, const TextRow& row) {
  for (const std::string& text : row.mustHave) EXPECT_NE(answer.find(text), std::string::npos) << text << "\n" << answer;
  for (const std::string& text : row.mustNotHave) EXPECT_EQ(answer.find(text), std::string::npos) << text;
}

TEST_F(Pages, AnEpubHoldsWhatItsSessionMaySee) {
  const TextRow rows[] = {
      {"the book, nothing unlocked", book_ + "/epub", false, {"cheese", "mice", "Files", "notes.txt"},
       {"zephyr", "quokka", "Inside", "secret wombat"}},
      {"the book, the vault unlocked", book_ + "/epub", true, {"cheese", "zephyr", "quokka", "Inside", "secret wombat"},
       {}},
      {"a branch", note(kTom) + "/epub", false, {"cheese", "mice"}, {"Files", "zephyr", "plain notes"}},
      {"a locked branch", note(kVault) + "/epub", false, {}, {"zephyr", "quokka", "Inside", "cheese"}},
      {"a locked branch unlocked", note(kVault) + "/epub", true, {"zephyr", "quokka", "Inside"}, {"cheese"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's session decides what the EPUB holds: without the cookie, the vault's text, its
    // child Inside and its attachment are left out.
    const HttpAnswer answer = get(row.target, row.unlocked ? unlocked_ : "");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-type"), "application/epub+zip");
    EXPECT_NE(answer.header("content-disposition").find(".epub\""), std::string::npos);
    const auto members = ZipMembers(answer.body);
    ASSERT_TRUE(members.has_value());
    ASSERT_FALSE(members->empty());
    // mimetype must be the first member, with the EPUB media type as its content.
    EXPECT_EQ(members->front(), std::make_pair(std::string("mimetype"), std::string("application/epub+zip")));
    std::string all;
    // Member names and bytes are joined, so a text matches in file names as well as in contents.
    for (const auto& [name, bytes] : *members) all += name + "\n" + bytes + "\n";
    ExpectTexts(all, row);
  }
  // A locked note's page offers its branch's EPUB only once its text is shown.
  EXPECT_EQ(get(note(kVault)).body.find(note(kVault) + "/epub\""), std::string::npos);
  EXPECT_NE(get(note(kVault), unlocked_).body.find(note(kVault) + "/epub\""), std::string::npos);
  // Anything past /epub, and an entry that does not exist, both give 404.
  EXPECT_EQ(get(note(kVault) + "/epub/x").status, 404);
  EXPECT_EQ(get(book_ + "/note/99/epub").status, 404);
}

TEST_F(Pages, AnEpubIsADownloadWithRangesAndTags) {
  const HttpAnswer whole = get(book_ + "/epub");
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("accept-ranges"), "bytes");
  // The title's slash becomes _ in both forms, while &, <, ; and spaces stay in the quoted form
  // and are percent-encoded in the starred one.
  EXPECT_EQ(whole.header("content-disposition"),
            "attachment; filename=\"Pages &amp; <b>co<_b>.epub\"; "
            "filename*=UTF-8''Pages%20%26amp%3B%20%3Cb%3Eco%3C_b%3E.epub");
  const HttpAnswer part = get(book_ + "/epub", "Range: bytes=2-9\r\n");
  EXPECT_EQ(part.status, 206);
  // bytes=2-9 is inclusive, so the 206 body is the 8 bytes at offsets 2 to 9.
  EXPECT_EQ(part.body, whole.body.substr(2, 8));
  // The ETag names this session's EPUB, so sending it back gives 304.
  EXPECT_EQ(get(book_ + "/epub", "If-None-Match: " + whole.header("etag") + "\r\n").status, 304);
  // Another session's EPUB is another file.
  EXPECT_NE(get(book_ + "/epub", unlocked_).header("etag"), whole.header("etag"));
  // Building the unlocked EPUB in between does not change what a session without the cookie gets.
  EXPECT_EQ(get(book_ + "/epub").body, whole.body);
}

TEST_F(Pages, TheServedEpubPassesEpubcheck) {
  // Skipped unless java and the epubcheck jar at that path are present; the unlocked session's
  // EPUB is checked since it holds every note.
  if (!HaveTool("java") || !std::filesystem::exists("/usr/share/java/epubcheck.jar")) GTEST_SKIP() << "no epubcheck";
  TempFolder dir;
  dir.write("book.epub", get(book_ + "/epub", unlocked_).body);
  const std::string command = "java -Xss512m -jar /usr/share/java/epubcheck.jar '" + dir.path("book.epub") + "' > '" +
                              dir.path("out") + "' 2>&1";
  // Both output streams go to one file, printed when the check fails.
  const int code = std::system(command.c_str());
  EXPECT_EQ(code, 0) << dir.read("out");
}

TEST_F(Pages, AttachmentsDownloadUnderTheirOwnNameOnlyWhileTheirNoteIsShown) {
  const struct {
    const char* name;
    std::string target;
    bool unlocked;
    int status;
    std::string disposition, type, body;
  } rows[] = {
      {"a text file", note(kFiles) + "/attachment/0", false, 200,
       "attachment; filename=\"notes.txt\"; filename*=UTF-8''notes.txt", "text/plain; charset=utf-8", "plain notes\n"},
      {"a name with path separators saves as its last part", note(kFiles) + "/attachment/1", false, 200,
       "attachment; filename=\"x\"; filename*=UTF-8''x", "application/octet-stream", "escaped bytes\n"},
      {"no such attachment", note(kFiles) + "/attachment/2", false, 404, "", "", ""},
      {"not a number", note(kFiles) + "/attachment/notes.txt", false, 404, "", "", ""},
      {"a locked note's", note(kVault) + "/attachment/0", false, 404, "", "", ""},
      {"a locked note's once unlocked", note(kVault) + "/attachment/0", true, 200,
       "attachment; filename=\"secret.txt\"; filename*=UTF-8''secret.txt", "text/plain; charset=utf-8",
       "secret wombat\n"},
      {"a note without attachments", note(kTom) + "/attachment/0", false, 404, "", "", ""},
  };
  // Attachments are addressed by their index in the note; a non-number, an index past the list, a
  // locked note without the cookie, or a note with none gives 404. A stored name with slashes
  // downloads under its last part, and a name without an extension comes as octet-stream.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpAnswer answer = get(row.target, row.unlocked ? unlocked_ : "");
    EXPECT_EQ(answer.status, row.status);
    if (row.status != 200) {
      // A refused answer must not carry the secret attachment's text.
      EXPECT_EQ(answer.body.find("wombat"), std::string::npos);
      continue;
    }
    EXPECT_EQ(answer.header("content-disposition"), row.disposition);
    EXPECT_EQ(answer.header("content-type"), row.type);
    EXPECT_EQ(answer.body, row.body);
  }
  const HttpAnswer part = get(note(kFiles) + "/attachment/0", "Range: bytes=0-4\r\n");
  EXPECT_EQ(part.status, 206);
  // bytes=0-4 is inclusive: the first five bytes.
  EXPECT_EQ(part.body, "plain");
  // The note's page links them: its text's link and the list under it.
  const std::string page = get(note(kFiles)).body;
  EXPECT_NE(page.find("href=\"" + note(kFiles) + "/attachment/0\" download=\"notes.txt\"><span"), std::string::npos)
      << page;
  // The list shows the full stored name ../../x, while download= holds only x.
  EXPECT_NE(page.find("href=\"" + note(kFiles) + "/attachment/1\" download=\"x\">../../x</a>"), std::string::npos);
}

// Counts occurrences that do not overlap: the search resumes after each hit, so "aa" in "aaa"
// counts once.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(Pages, PagesRunOnlyTheServersScriptAndWorkWithoutIt) {
  const HttpAnswer script = get("/script.js");
  ASSERT_EQ(script.status, 200);
  EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
  // Served as JavaScript with nosniff, and below it must hold none of the calls that would insert
  // text as markup.
  EXPECT_EQ(script.header("x-content-type-options"), "nosniff");
  // Titles reach the page as text, never as markup.
  for (const char* sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("})
    EXPECT_EQ(script.body.find(sink), std::string::npos) << sink;
  // Matches an inline event handler such as onclick= inside any tag, in any case.
  const std::regex handler(R"(<[^>]*\son[a-z]+\s*=)", std::regex::icase);
  for (const std::string& target : {std::string("/"), book_, note(kTom), note(kFiles), book_ + "/search?q=cheese",
                                    std::string("/search?q=mice"), book_ + "/unlock?entry=2"}) {
    SCOPED_TRACE(target);
    const std::string page = get(target).body;
    EXPECT_EQ(Count(page, "<script"), 1u);
    // Each page loads exactly one script, the server's own, deferred.
    EXPECT_EQ(Count(page, "<script src=\"/script.js\" defer></script>"), 1u);
    EXPECT_FALSE(std::regex_search(page, handler));
    // The search is a plain form: it works without the script.
    EXPECT_NE(page.find("method=\"get\" role=\"search\"><input type=\"search\" name=\"q\""), std::string::npos);
  }
  const std::string hits = get(book_ + "/search?q=cheese").body;
  // The results list links each hit to its note: here Tom's note for cheese.
  EXPECT_NE(hits.find("<ol class=\"hits\">\n<li class=\"hit\"><a href=\"" + note(kTom) + "\">"), std::string::npos) << hits;
}

TEST_F(Pages, SuggestionsAreJsonWhoseTitlesAreEscapedOnce) {
  const TextRow rows[] = {
      {"a title with markup and an entity", "/api/suggest?q=Tom", false,
       {R"("title":"Tom \u0026amp; \u003cb\u003eJerry\u003c/b\u003e \"q\"","path":"")",
        R"("book":"Pages \u0026amp; \u003cb\u003eco\u003c/b\u003e")", R"("href":")" + note(kTom) + "\""},
       {"<b>", "&amp;"}},
      // A suggestion's place is the branch above it, not its own title again.
      {"within one book", "/api/suggest?q=br&book=" + book_.substr(6), false,
       {R"("title":"Branch child","path":"Tom \u0026amp; \u003cb\u003eJerry\u003c/b\u003e \"q\"")"}, {}},
      {"a title inside a locked branch", "/api/suggest?q=ins", false, {"[]"}, {"Inside"}},
      {"the same, unlocked", "/api/suggest?q=ins", true, {R"("title":"Inside")"}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpAnswer answer = get(row.target, row.unlocked ? unlocked_ : "");
    EXPECT_EQ(answer.header("content-type"), "application/json; charset=utf-8");
    ExpectTexts(answer.body, row);
  }
}

TEST_F(Pages, TheOutlineFoldsWithoutScript) {
  // Each outline link carries the id e plus its entry index, which ?at= links point at.
  const std::string tom = "<a id=\"e0\" href=\"" + note(kTom) + "\"";
  const std::string child = "<a id=\"e1\" href=\"" + note(1) + "\"";
  const std::string vault = "<a id=\"e2\" href=\"" + note(kVault) + "\"";
  // A branch folds into details, closed unless ?at names an entry inside it, and that entry gets
  // aria-current="page". A locked branch shows the lock and no children until unlocked; an at
  // naming a hidden entry opens nothing. Titles are escaped once, so &amp; in a title becomes
  // &amp;amp;.
  const TextRow rows[] = {
      {"folded", book_, false,
       {"<li><details><summary>" + tom + ">Tom &amp;amp; &lt;b&gt;Jerry&lt;/b&gt; &quot;q&quot;</a></summary><ul>\n<li>" +
            child + ">Branch child</a></li>\n</ul></details></li>",
        "<li>" + vault + ">Vault</a> <span class=\"lock\" role=\"img\" aria-label=\"locked\" title=\"Locked\">\xF0\x9F\x94\x92</span></li>"},
       {"<details open", "aria-current", "Inside"}},
      {"from a note", book_ + "?at=1", false,
       {"<li><details open><summary>" + tom, child + " aria-current=\"page\">Branch child"}, {}},
      {"from a note that is not listed", book_ + "?at=3", false, {}, {"<details open", "aria-current", "Inside"}},
      {"a locked branch unlocked", book_, true, {"<li><details><summary>" + vault + ">Vault</a></summary><ul>", "Inside"},
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string page = get(row.target, row.unlocked ? unlocked_ : "").body;
    ExpectTexts(page, row);
    // Every opening tag of these four, with or without attributes, has a matching close.
    for (const char* tag : {"details", "ul", "li", "summary"})
      EXPECT_EQ(Count(page, "<" + std::string(tag) + ">") + Count(page, "<" + std::string(tag) + " "),
                Count(page, "</" + std::string(tag) + ">"))
          << tag;
  }
  // A note's path leads back to its place in the outline.
  EXPECT_NE(get(note(1)).body.find("<nav class=\"path\"><a href=\"" + book_ + "?at=1#e1\">"), std::string::npos);
}

// The EPUBs kept are bounded: with room for one, the book's EPUB is made again after its
// branch's; with room for two it is kept. With no builder at all the answer is 503 with when to
// ask again, and the server goes on answering.
TEST(PagesEpubLimits, EpubsAreBoundedAndABusyServerSaysWhenToAskAgain) {
  TempFolder folder;
  TempFolder src;
  src.writeAll(kBook);
  ASSERT_EQ(RunTool({"build", src.path(), folder.path("pages.bbg"), "-q"}).exitCode, 0);
  const std::string book = "/book/" + serve::Library::IdOf(folder.path("pages.bbg"));
  const struct {
    std::size_t files;
    bool keptWhole;
  } rows[] = {{1, false}, {2, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.files);
    serve::SiteOptions options;
    options.epubs.files = row.files;
    RunningServer server({folder.path("pages.bbg")}, options);
    const HttpAnswer first = Fetch(server.port(), book + "/epub");
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(Fetch(server.port(), book + "/note/0/epub").status, 200);
    const HttpAnswer again = Fetch(server.port(), book + "/epub");
    ASSERT_EQ(again.status, 200);
    // A remade EPUB gets a new ETag, while a kept one keeps its own.
    EXPECT_EQ(again.header("etag") == first.header("etag"), row.keptWhole);
    // Remade or kept, the bytes are the same.
    EXPECT_EQ(again.body, first.body);
  }
  serve::SiteOptions none;
  none.epubs.builders = 0;
  RunningServer busy({folder.path("pages.bbg")}, none);
  const HttpAnswer refused = Fetch(busy.port(), book + "/epub");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.header("retry-after"), "5");
  EXPECT_EQ(refused.header("refresh"), "5");
  // no-store keeps browsers and caches from keeping the refusal.
  EXPECT_EQ(refused.header("cache-control"), "no-store");
  EXPECT_EQ(Fetch(busy.port(), book).status, 200);
}

}  // namespace
}  // namespace brenquil::test
