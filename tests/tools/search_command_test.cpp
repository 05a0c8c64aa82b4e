// brenquil-book search, run as a program over a small Chinese and English book that the tool
// built twice: with its search index and with --no-index. Every query gives the hits written
// in its row, and the same output from both books.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"
#include "tests/archive/temp_folder.h"
#include "tests/support_book_members.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

constexpr char kBookPassword[] = "开门 open";
constexpr char kNotePassword[] = "日记 pw";
constexpr char kIndexMember[] = "[search].db";

// Entries, in order: 1 数学, 2 平方根, 3 平方, 4 方程 (with a pop-up note), 5 日记 (locked), 6 咖啡.
const std::map<std::string, std::string> kSource = {
    {"book.ini", "[Book]\nTitle=搜索 Search\nPassword=开门 open\n"},
    {"toc.txt", "数学 Mathematics = math.md\n"
                "  平方根 Square roots = sqrt.md\n"
                "  平方 Squares = square.md\n"
                "  方程 Equations = equations.md\n"
                "日记 Diary = diary.md\n"
                "咖啡 Café = cafe.md\n"},
    {"math.md", "Numbers and shapes.\n"},
    {"sqrt.md", "一个数的平方根乘以它自己，等于这个数。\n\nThe Square Root of nine is three.\n"},
    {"square.md", "平方就是一个数乘以它自己。Squaring a root gives the number back.\n"},
    {"equations.md", "---\npopup: tip.md\npopup-caption: 提示\n---\n解方程需要耐心。Equations need patience.\n"},
    {"tip.md", "提示：先移项。Transpose first.\n"},
    {"diary.md", "---\npassword: 日记 pw\n---\n今天的秘密是彩虹。The secret word is marmalade.\n"},
    {"cafe.md", "We met at the CAFÉ in Zürich. 咖啡很好喝。\n\n用SQLite建立索引。\n"},
};

std::string EntryId(int n) {
  std::string digits = std::to_string(n);
  return "BQ" + std::string(16 - digits.size(), '0') + digits;
}

// The entry numbers of the hits of a --tsv output, sorted: "2 3 4".
std::string HitNumbers(const std::string& tsv) {
  std::vector<int> numbers;
  for (std::size_t at = 0; at < tsv.size();) {
    const std::size_t end = tsv.find('\n', at);
    numbers.push_back(std::stoi(tsv.substr(at + 2, 16)));
    at = end == std::string::npos ? tsv.size() : end + 1;
  }
  std::sort(numbers.begin(), numbers.end());
  std::string out;
  for (const int n : numbers) out += (out.empty() ? "" : " ") + std::to_string(n);
  return out;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string IndexMember(const std::string& book) { return BookMember(book, kIndexMember); }

class SearchBooks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    folder_->writeAll(kSource);
    const ToolResult indexed = RunTool({"build", folder_->path(), Indexed()});
    ASSERT_EQ(indexed.exitCode, 0) << indexed.err;
    ASSERT_NE(indexed.out.find("search index: "), std::string::npos);
    const ToolResult scanned = RunTool({"build", "--no-index", folder_->path(), Scanned()});
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    ASSERT_NE(scanned.out.find("search index: none"), std::string::npos);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Indexed() { return folder_->path("indexed.bbg"); }
  static std::string Scanned() { return folder_->path("scanned.bbg"); }
  static std::string Path(const std::string& name) { return folder_->path(name); }

  // search BOOK QUERY with the book password, further passwords and flags.
  static ToolResult Search(const std::string& book, const std::string& query,
                           const std::vector<std::string>& more = {"--tsv"}) {
    std::vector<std::string> args = {"search", book, query, "--password", kBookPassword};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args);
  }
  static TempFolder* folder_;
};
TempFolder* SearchBooks::folder_ = nullptr;

TEST_F(SearchBooks, BuildWritesTheIndexOnlyWithoutNoIndex) {
  TMemoryStream indexed(ReadFile(Indexed())), scanned(ReadFile(Scanned()));
  TArchiver a, b;
  a.OpenArchive(indexed, false);
  b.OpenArchive(scanned, false);
  TArcArchiveItem found;
  ASSERT_TRUE(a.FindFirst(kIndexMember, found));
  EXPECT_TRUE(a.Item(found.Index).isEncrypted());
  EXPECT_FALSE(b.FindFirst(kIndexMember, found));
  EXPECT_EQ(a.Count(), b.Count() + 1);  // nothing else differs in what is stored
}

// info names the index and shows the outline only behind the book password.
TEST_F(SearchBooks, InfoShowsTheIndexAndTheOutlineBehindThePassword) {
  const ToolResult closed = RunTool({"info", Indexed()});
  EXPECT_EQ(closed.exitCode, 0);
  EXPECT_NE(closed.out.find("search index: "), std::string::npos);
  EXPECT_NE(closed.out.find("the outline is protected by the book password"), std::string::npos);
  EXPECT_EQ(closed.out.find("平方根"), std::string::npos);
  EXPECT_EQ(RunTool({"info", Indexed(), "--password", "wrong"}).exitCode, 3);
  const ToolResult open = RunTool({"info", Scanned(), "--password", kBookPassword});
  EXPECT_EQ(open.exitCode, 0);
  EXPECT_NE(open.out.find("search index: none\n"), std::string::npos);
  EXPECT_NE(open.out.find("entries: 6\n"), std::string::npos);
  EXPECT_NE(open.out.find("\n  平方根 Square roots  (" + EntryId(2) + ")\n"), std::string::npos) << open.out;
  EXPECT_NE(open.out.find("日记 Diary  [locked]"), std::string::npos);
}

struct QueryRow {
  const char* name;
  const char* query;
  const char* hits;  // entry numbers, sorted
  bool notePassword = false;
};

void PrintTo(const QueryRow& row, std::ostream* os) { *os << row.name; }

class SearchRows : public SearchBooks, public ::testing::WithParamInterface<QueryRow> {};

TEST_P(SearchRows, IndexAndScanGiveTheHitsOfTheRow) {
  const QueryRow& row = GetParam();
  std::vector<std::string> more = {"--tsv"};
  if (row.notePassword) more.insert(more.end(), {"--password", kNotePassword});
  const ToolResult index = Search(Indexed(), row.query, more);
  const ToolResult scan = Search(Scanned(), row.query, more);
  const bool hits = *row.hits != '\0';
  EXPECT_EQ(index.exitCode, hits ? 0 : 1) << index.err;
  EXPECT_EQ(HitNumbers(index.out), row.hits);
  // The same hits in the same order, with the same snippets.
  EXPECT_EQ(scan.exitCode, index.exitCode) << scan.err;
  EXPECT_EQ(scan.out, index.out);
  EXPECT_EQ(Occurrences(index.err, "search index"), 0u) << index.err;
  EXPECT_EQ(Occurrences(scan.err, "has no search index"), 1u) << scan.err;
  for (const ToolResult* r : {&index, &scan})
    EXPECT_EQ(Occurrences(r->err, "1 locked note was left out"), row.notePassword ? 0u : 1u) << r->err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SearchRows,
    ::testing::Values(QueryRow{"OneCharacterIsAPrefix", "方", "2 3 4"},
                      QueryRow{"TwoCharactersInsideALongerWord", "平方", "2 3"},
                      QueryRow{"ThreeCharacters", "平方根", "2"},
                      QueryRow{"LatinIsCaseFoldedNotStemmed", "SQUARE", "2"},
                      QueryRow{"DiacriticsCount", "café", "6"},
                      QueryRow{"WordsMustAllMatch", "root number", "3"},
                      QueryRow{"Phrase", "\"square root\"", "2"},
                      QueryRow{"PhraseInAnotherOrder", "\"root square\"", ""},
                      QueryRow{"ChineseAndLatinTogether", "用SQLite", "6"},
                      QueryRow{"OnlyInALockedNote", "彩虹", ""},
                      QueryRow{"LockedNoteWithItsPassword", "彩虹", "5", true},
                      QueryRow{"OnlyInAPopUpNote", "移项", "4"},
                      QueryRow{"NoHit", "不存在", ""}),
    [](const ::testing::TestParamInfo<QueryRow>& row) { return std::string(row.param.name); });

TEST_F(SearchBooks, PrintsIdTitlePathAndMarkedSnippet) {
  const std::string path = "数学 Mathematics / 方程 Equations";
  const ToolResult plain = Search(Indexed(), "移项", {});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.out, EntryId(4) + "  " + path + "\n    提示：先[移项]。Transpose first.\n1 hit\n");
  const ToolResult tsv = Search(Indexed(), "移项");
  EXPECT_EQ(tsv.out, EntryId(4) + "\t" + path + "\t提示：先\\[移项\\]。Transpose first.\n");

  const ToolResult limited = Search(Indexed(), "方", {"--limit", "2"});
  EXPECT_EQ(limited.exitCode, 0);
  EXPECT_EQ(Occurrences(limited.out, "\n    "), 2u);
  EXPECT_NE(limited.out.find("2 of 3 hits shown"), std::string::npos) << limited.out;
}

// A note password given twice or beside a wrong one still opens its note; a wrong one alone
// leaves the note out without failing the search.
TEST_F(SearchBooks, EveryGivenPasswordIsTriedOnLockedNotes) {
  for (const std::string& book : {Indexed(), Scanned()}) {
    const ToolResult both = Search(book, "marmalade", {"--tsv", "--password", "wrong", "--password", kNotePassword});
    EXPECT_EQ(HitNumbers(both.out), "5") << book;
    const ToolResult wrong = Search(book, "marmalade", {"--tsv", "--password", "wrong"});
    EXPECT_EQ(wrong.exitCode, 1) << book;
    EXPECT_EQ(wrong.out, "");
  }
}

TEST_F(SearchBooks, ExitCodes) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* err;  // part of what stderr says
  } rows[] = {
      {{"search", Indexed(), "平方"}, 3, "indexed.bbg: the book has a password; give it with --password\n"},
      {{"search", Indexed(), "平方", "--password", "开门"}, 3, "indexed.bbg: wrong password\n"},
      {{"search", Indexed(), "，。!", "--password", kBookPassword}, 2, "search: the query has no word to search for\n"},
      {{"search", Indexed(), "平方", "--limit", "0", "--password", kBookPassword}, 2, "--limit needs a number"},
      {{"search", Indexed()}, 2, "usage: brenquil-book search BOOK QUERY"},
      {{"search", Path("missing.bbg"), "平方"}, 1, "missing.bbg"},
  };
  for (const auto& r : rows) {
    const ToolResult result = RunTool(r.args);
    EXPECT_EQ(result.exitCode, r.exitCode) << r.err;
    EXPECT_NE(result.err.find(r.err), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << r.err;
  }
}

// An index that cannot be used leaves the search to the scan, which says so once and finds
// what the book without an index finds.
TEST_F(SearchBooks, UnusableIndexFallsBackToTheScan) {
  const std::string built = ReadFile(Indexed());
  const std::string db = IndexMember(built);
  std::string newer = db;
  newer[63] = 2;  // the format in the header's user version
  std::string zeroed = db;  // damage that only shows when SQLite reads the page
  std::fill(zeroed.end() - 4096, zeroed.end(), '\0');
  std::string storedDamage = built;
  {
    TMemoryStream stream(built);
    TArchiver archive;
    archive.OpenArchive(stream, false);
    TArcArchiveItem found;
    ASSERT_TRUE(archive.FindFirst(kIndexMember, found));
    const TDirItem& item = archive.Item(found.Index);
    const std::size_t middle = item.localOffset() + item.compressedSize() / 2 + 40;
    storedDamage[middle] = static_cast<char>(storedDamage[middle] ^ 0x55);
  }
  const struct {
    const char* name;
    std::string book;
    const char* why;
  } rows[] = {
      {"not a database", WithBookMember(built, kIndexMember, "not a database at all"), "(not an index)"},
      {"cut short", WithBookMember(built, kIndexMember, db.substr(0, db.size() - 4096)), "(damaged)"},
      {"newer format", WithBookMember(built, kIndexMember, newer), "(made by a newer version (format 2))"},
      {"last page zeroed", WithBookMember(built, kIndexMember, zeroed), "(damaged"},
      {"stored bytes damaged", storedDamage, "search index cannot be used ("},
  };
  const ToolResult scan = Search(Scanned(), "平方");
  ASSERT_EQ(scan.exitCode, 0);
  for (const auto& row : rows) {
    const std::string path = Path("damaged.bbg");
    WriteFile(path, row.book);
    const ToolResult r = Search(path, "平方");
    EXPECT_EQ(r.exitCode, 0) << row.name << ": " << r.err;
    EXPECT_EQ(r.out, scan.out) << row.name;
    EXPECT_EQ(Occurrences(r.err, "search index"), 1u) << row.name << ": " << r.err;
    EXPECT_NE(r.err.find(row.why), std::string::npos) << row.name << ": " << r.err;
    EXPECT_NE(r.err.find("every note is read instead"), std::string::npos) << row.name << ": " << r.err;
  }
}

// A note that cannot be read is left out of the scan, which says so; the index still finds it
// and shows it without a piece of its text.
TEST_F(SearchBooks, UnreadableNoteIsLeftOutAndSaidSo) {
  const std::string member = EntryId(3) + ".SKK";
  const std::string scanned = Path("unreadable-scanned.bbg"), indexed = Path("unreadable-indexed.bbg");
  WriteFile(scanned, WithBookMember(ReadFile(Scanned()), member, "not a note archive"));
  WriteFile(indexed, WithBookMember(ReadFile(Indexed()), member, "not a note archive"));
  const ToolResult scan = Search(scanned, "平方");
  EXPECT_EQ(scan.exitCode, 0);
  EXPECT_EQ(HitNumbers(scan.out), "2");
  EXPECT_EQ(Occurrences(scan.err, "1 note could not be read and was left out"), 1u) << scan.err;
  const ToolResult index = Search(indexed, "平方");
  EXPECT_EQ(HitNumbers(index.out), "2 3");
  EXPECT_NE(index.out.find(EntryId(3) + "\t数学 Mathematics / 平方 Squares\t\n"), std::string::npos) << index.out;
}


// A book with a locked branch: 1 公开 Open, 2 保险箱 Vault (locked) with 3 内页 Inner and
// 4 密室 Chamber (locked) below it, 5 日记 Diary (locked). Every note holds "treasure"; each
// note behind a password has a word of its own, and the titles below the vault are its too.
std::map<std::string, std::string> LockedSource(bool diaryLocked = true) {
  return {
      {"book.ini", "[Book]\nTitle=Locked\n"},
      {"toc.txt", "公开 Open = open.md\n"
                  "保险箱 Vault = vault.md\n"
                  "  内页 Inner = inner.md\n"
                  "  密室 Chamber = chamber.md\n"
                  "日记 Diary = diary.md\n"},
      {"open.md", "Everyone may read this treasure map.\n"},
      {"vault.md", "---\npassword: vault pw\n---\nThe vault treasure is ruby.\n"},
      {"inner.md", "The inner treasure is saffron.\n"},
      {"chamber.md", "---\npassword: chamber pw\n---\nThe chamber treasure is vermilion.\n"},
      {"diary.md",
       std::string(diaryLocked ? "---\npassword: diary pw\n---\n" : "") + "The diary treasure is marmalade.\n"},
  };
}

class LockedBooks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    Build(LockedSource(), "src", {}, "indexed.bbg");
    Build(LockedSource(), "src", {"--no-index"}, "scanned.bbg");
    Build(LockedSource(false), "open-diary", {}, "open-diary.bbg");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static void Build(const std::map<std::string, std::string>& source, const std::string& dir,
                    const std::vector<std::string>& flags, const std::string& book) {
    for (const auto& [name, text] : source) folder_->write(dir + "/" + name, text);
    std::vector<std::string> args = {"build"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {folder_->path(dir), folder_->path(book)});
    const ToolResult built = RunTool(args);
    ASSERT_EQ(built.exitCode, 0) << built.err;
  }
  static std::string Path(const std::string& name) { return folder_->path(name); }
  static ToolResult Search(const std::string& book, const std::string& query,
                           const std::vector<std::string>& passwords) {
    std::vector<std::string> args = {"search", book, query, "--tsv"};
    for (const std::string& p : passwords) args.insert(args.end(), {"--password", p});
    return RunTool(args);
  }
  static ToolResult Info(const std::string& book, const std::vector<std::string>& passwords) {
    std::vector<std::string> args = {"info", book};
    for (const std::string& p : passwords) args.insert(args.end(), {"--password", p});
    return RunTool(args);
  }
  static TempFolder* folder_;
};
TempFolder* LockedBooks::folder_ = nullptr;

struct LockedRow {
  const char* name;
  const char* query;
  std::vector<std::string> passwords;
  const char* hits;
  std::vector<std::string> hidden;  // must reach neither output
};

void PrintTo(const LockedRow& row, std::ostream* os) { *os << row.name; }

class LockedRows : public LockedBooks, public ::testing::WithParamInterface<LockedRow> {};

// Nothing behind a password reaches stdout or stderr, with the index or without, nor the
// outline that info prints: not the text of a note inside a locked branch, not its title, not a
// snippet of a locked note.
TEST_P(LockedRows, NothingBehindAPasswordIsListed) {
  const LockedRow& row = GetParam();
  const ToolResult index = Search(Path("indexed.bbg"), row.query, row.passwords);
  const ToolResult scan = Search(Path("scanned.bbg"), row.query, row.passwords);
  const ToolResult info = Info(Path("indexed.bbg"), row.passwords);
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(HitNumbers(index.out), row.hits) << index.out << index.err;
  EXPECT_EQ(index.exitCode, *row.hits ? 0 : 1) << index.err;
  EXPECT_EQ(scan.out, index.out);
  EXPECT_EQ(scan.exitCode, index.exitCode);
  EXPECT_EQ(Occurrences(index.err, "older than its notes"), 0u) << index.err;
  for (const ToolResult* r : {&index, &scan, &info})
    for (const std::string& secret : row.hidden) {
      EXPECT_EQ(r->out.find(secret), std::string::npos) << secret << " in\n" << r->out;
      EXPECT_EQ(r->err.find(secret), std::string::npos) << secret << " in\n" << r->err;
    }
}

const std::vector<std::string> kBelowTheVault = {"saffron", "内页", "Inner", "vermilion", "密室", "Chamber"};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LockedRows,
    ::testing::Values(
        LockedRow{"NoPassword", "treasure", {}, "1", Plus(kBelowTheVault, {"ruby", "marmalade"})},
        LockedRow{"TitleInsideTheBranch", "Inner", {}, "", kBelowTheVault},
        LockedRow{"TextInsideTheBranch", "saffron", {}, "", kBelowTheVault},
        LockedRow{"VaultOpensItsBranch", "treasure", {"vault pw"}, "1 2 3", {"vermilion", "marmalade"}},
        LockedRow{"InnerLockAloneOpensNothing", "treasure", {"chamber pw"}, "1", Plus(kBelowTheVault, {"ruby"})},
        LockedRow{"BothLocks", "treasure", {"vault pw", "chamber pw"}, "1 2 3 4", {"marmalade"}},
        LockedRow{"DiaryAlone", "treasure", {"diary pw"}, "1 5", Plus(kBelowTheVault, {"ruby"})}),
    [](const ::testing::TestParamInfo<LockedRow>& row) { return std::string(row.param.name); });

// An index older than a note: the diary was open when the index was made and was replaced by a
// locked one since. The note's own lock decides, the tool says the index is out of date and
// reads every note instead; the other way round too, once a password makes it look.
TEST_F(LockedBooks, AnIndexOlderThanANoteIsNotBelieved) {
  const std::string member = EntryId(5) + ".SKK";

  const std::string locked = ReadFile(Path("indexed.bbg")), open = ReadFile(Path("open-diary.bbg"));
  WriteFile(Path("now-locked.bbg"), WithBookMember(open, member, BookMember(locked, member)));
  WriteFile(Path("now-open.bbg"), WithBookMember(locked, member, BookMember(open, member)));

  const ToolResult nowLocked = Search(Path("now-locked.bbg"), "marmalade", {});
  EXPECT_EQ(nowLocked.exitCode, 1) << nowLocked.err;
  EXPECT_EQ(nowLocked.out, "");
  EXPECT_NE(nowLocked.err.find("older than its notes"), std::string::npos) << nowLocked.err;
  EXPECT_NE(nowLocked.err.find("every note is read instead"), std::string::npos) << nowLocked.err;
  EXPECT_EQ(nowLocked.err.find("marmalade"), std::string::npos);
  EXPECT_EQ(HitNumbers(Search(Path("now-locked.bbg"), "marmalade", {"diary pw"}).out), "5");

  const ToolResult nowOpen = Search(Path("now-open.bbg"), "marmalade", {"any"});
  EXPECT_EQ(HitNumbers(nowOpen.out), "5") << nowOpen.err;
  EXPECT_NE(nowOpen.err.find("older than its notes"), std::string::npos) << nowOpen.err;
}

}  // namespace
}  // namespace brenquil::test
