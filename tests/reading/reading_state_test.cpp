/*
 * Tests the per-book reading state: EncodeBookState and DecodeBookState turn a BookState into a
 * versioned, line-based text and back, and ReadingStateStore keeps that text as "<key>.state" in
 * one folder. The tests check exact round trips and that any damaged, cut or over-limit text
 * decodes as nothing, also through load. They check that keys and states are refused before
 * anything is written, and that folders are 0700 and files 0600. forgetAll must delete only its
 * own regular files, and DefaultFolder must follow XDG_STATE_HOME and then HOME. ScopedEnv
 * restores each changed environment variable when its scope ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "reading/core/reading_state.h"
#include "tests/support_source_tree.h"

namespace brenquil {
namespace {

namespace fs = std::filesystem;

// A valid key of 32 lowercase hex digits; tests that write the file directly name it kKey +
// ".state".
const std::string kKey = "0123456789abcdef0123456789abcdef";

// The titles carry Chinese text, a newline, a tab, a backslash and the bytes 0x01 and 0x7f, so one
// state exercises every escape and the pass-through of UTF-8.
BookState Sample() {
  BookState s;
  s.noteId = "N00000000000000042";
  s.scroll = 1234;
  s.zoomPercent = 150;
  s.dark = true;
  s.bookmarks = {{"N00000000000000001", "第一章 = 开始\n第二行"},
                 {"N00000000000000007", "tab\there, back\\slash, \x01 and \x7f"}};
  return s;
}

// Names in the folder itself, not below it; used to prove that no stray file, temporary or refused
// save was left behind.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Keeps only the permission bits (07777 masks off the file-type bits) so the result compares
// directly with 0700 or 0600.
unsigned Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(ReadingState, RoundTripsThroughTheStore) {
  test::TempFolder temp;
  const ReadingStateStore store(fs::path(temp.path()) / "state");
  // A missing file is an ordinary "nothing saved", not an error.
  EXPECT_EQ(store.load(kKey), std::nullopt) << "no file yet";

  store.save(kKey, Sample());
  EXPECT_EQ(store.load(kKey), Sample());
  // "fedcba" is a valid key with no file of its own, so it must not pick up kKey's state.
  EXPECT_EQ(store.load("fedcba"), std::nullopt) << "another book";

  // A second store on the same folder, as the next start of the reader.
  BookState plain;
  // A second store object overwrites the file, and the first store then reads the default state,
  // so load goes back to the file rather than to anything the first object held.
  ReadingStateStore(store.folder()).save(kKey, plain);
  EXPECT_EQ(store.load(kKey), plain);
}

TEST(ReadingState, TheFileHoldsOnlyWhatItShould) {
  // Fixes the format: a version header, the keys in a fixed order, one "bookmark=" line per
  // bookmark with the id, a tab and the escaped title, then "end". Titles escape newline, tab and
  // backslash as \n, \t and \\, and the control bytes as \xHH, while UTF-8 passes through as is.
  const std::string text = EncodeBookState(Sample());
  EXPECT_EQ(text,
            "brenquil-reading-state 1\n"
            "note=N00000000000000042\n"
            "scroll=1234\n"
            "zoom=150\n"
            "dark=1\n"
            "bookmark=N00000000000000001\t第一章 = 开始\\n第二行\n"
            "bookmark=N00000000000000007\ttab\\there, back\\\\slash, \\x01 and \\x7f\n"
            "end\n");
  EXPECT_EQ(DecodeBookState(text), Sample());
}

// A minimal good file; `middle` lines go just before "end", so each damage row changes exactly one
// thing.
std::string Valid(const std::string& middle = "") {
  return "brenquil-reading-state 1\nnote=N1\nscroll=0\nzoom=100\ndark=0\n" + middle + "end\n";
}

struct DamageRow {
  const char* name;
  std::string text;
};

class DamagedState : public testing::TestWithParam<DamageRow> {};

TEST_P(DamagedState, ReadsAsNothing) {
  // Checks the base text first, so a failure below can only come from the row's damage.
  ASSERT_TRUE(DecodeBookState(Valid())) << "the base text is good";
  EXPECT_EQ(DecodeBookState(GetParam().text), std::nullopt);

  test::TempFolder temp;
  const ReadingStateStore store(temp.path());
  // The damaged bytes are written straight under the key's file name, so load meets the same text
  // through the file.
  temp.write(kKey + ".state", GetParam().text);
  EXPECT_EQ(store.load(kKey), std::nullopt);
}

// kGood ends "dark=0\nend\n": cutting 4 bytes drops the whole "end\n" line, cutting 2 leaves "en",
// and cutting 1 keeps "end" without its newline; all three rows below must read as nothing.
const std::string kGood = Valid();

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedState,
    testing::Values(
        DamageRow{"empty", ""},
        DamageRow{"binary", std::string("\x00\xff\x10garbage", 10)},
        DamageRow{"other_format", "[state]\nnote=N1\n"},
        DamageRow{"newer_version", "brenquil-reading-state 2\nnote=N1\nscroll=0\nzoom=100\ndark=0\nend\n"},
        DamageRow{"no_closing_line", kGood.substr(0, kGood.size() - 4)},
        DamageRow{"cut_in_a_line", kGood.substr(0, kGood.size() - 2)},
        DamageRow{"no_final_newline", kGood.substr(0, kGood.size() - 1)},
        DamageRow{"after_the_closing_line", kGood + "note=N2\n"},
        DamageRow{"crlf_lines", "brenquil-reading-state 1\r\nnote=N1\r\nscroll=0\r\nzoom=100\r\ndark=0\r\nend\r\n"},
        DamageRow{"missing_zoom", "brenquil-reading-state 1\nnote=N1\nscroll=0\ndark=0\nend\n"},
        DamageRow{"missing_note", "brenquil-reading-state 1\nscroll=0\nzoom=100\ndark=0\nend\n"},
        DamageRow{"repeated_key", Valid("zoom=120\n")},
        DamageRow{"unknown_key", Valid("password=secret\n")},
        DamageRow{"line_without_equals", Valid("bookmark\n")},
        DamageRow{"zoom_too_small", "brenquil-reading-state 1\nnote=N1\nscroll=0\nzoom=49\ndark=0\nend\n"},
        DamageRow{"zoom_too_large", "brenquil-reading-state 1\nnote=N1\nscroll=0\nzoom=301\ndark=0\nend\n"},
        DamageRow{"negative_scroll", "brenquil-reading-state 1\nnote=N1\nscroll=-1\nzoom=100\ndark=0\nend\n"},
        DamageRow{"scroll_overflows", "brenquil-reading-state 1\nnote=N1\nscroll=99999999999\nzoom=100\ndark=0\nend\n"},
        DamageRow{"scroll_not_a_number", "brenquil-reading-state 1\nnote=N1\nscroll=12px\nzoom=100\ndark=0\nend\n"},
        DamageRow{"scroll_with_plus", "brenquil-reading-state 1\nnote=N1\nscroll=+5\nzoom=100\ndark=0\nend\n"},
        DamageRow{"dark_not_a_flag", "brenquil-reading-state 1\nnote=N1\nscroll=0\nzoom=100\ndark=yes\nend\n"},
        DamageRow{"bookmark_without_tab", Valid("bookmark=N2 title\n")},
        DamageRow{"bookmark_two_tabs", Valid("bookmark=N2\ttitle\tmore\n")},
        DamageRow{"bookmark_without_note", Valid("bookmark=\ttitle\n")},
        DamageRow{"unknown_escape", Valid("bookmark=N2\ttitle\\q\n")},
        DamageRow{"cut_escape", Valid("bookmark=N2\ttitle\\\n")},
        DamageRow{"cut_hex_escape", Valid("bookmark=N2\ttitle\\x4\n")},
        DamageRow{"bad_hex_escape", Valid("bookmark=N2\ttitle\\xg0\n")},
        DamageRow{"raw_control_byte", Valid("bookmark=N2\tti\x01tle\n")},
        DamageRow{"too_many_bookmarks",
                  [] {
                    std::string marks;
                    // `i <= kMaxBookmarks` writes kMaxBookmarks + 1 lines, one more than the
                    // decoder accepts.
                    for (std::size_t i = 0; i <= kMaxBookmarks; ++i) marks += "bookmark=N" + std::to_string(i) + "\tt\n";
                    return Valid(marks);
                  }()},
        DamageRow{"over_64_KiB", Valid("bookmark=N2\t" + std::string(kMaxStateFileBytes, 'x') + "\n")}),
    [](const testing::TestParamInfo<DamageRow>& row) { return std::string(row.param.name); });

// Every proper prefix, from size 0 up to one byte short, must decode as nothing, so a write cut
// off at any byte never yields a partial state.
TEST(ReadingState, EveryCutReadsAsNothing) {
  const std::string text = EncodeBookState(Sample());
  for (std::size_t size = 0; size < text.size(); ++size)
    EXPECT_EQ(DecodeBookState(text.substr(0, size)), std::nullopt) << "cut at " << size;
}

// The upper edges are accepted: exactly kMaxBookmarks bookmarks, and both kMinZoomPercent and
// kMaxZoomPercent, round-trip unchanged; the damage rows cover the values past them.
TEST(ReadingState, LimitsAreReadAtTheirEdges) {
  std::string marks;
  for (std::size_t i = 0; i < kMaxBookmarks; ++i) marks += "bookmark=N" + std::to_string(i) + "\tt\n";
  const auto full = DecodeBookState(Valid(marks));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->bookmarks.size(), kMaxBookmarks);
  for (const int zoom : {kMinZoomPercent, kMaxZoomPercent}) {
    BookState s;
    s.zoomPercent = zoom;
    EXPECT_EQ(DecodeBookState(EncodeBookState(s)), s);
  }
}

TEST(ReadingState, AFileThatIsNotARegularFileReadsAsNothing) {
  test::TempFolder temp;
  const ReadingStateStore store(temp.path());
  // A FIFO at the state file's path would block a reader until a writer appears; load must report
  // nothing instead of waiting.
  ASSERT_EQ(::mkfifo((temp / (kKey + ".state")).c_str(), 0600), 0);  // must not hang the reader
  EXPECT_EQ(store.load(kKey), std::nullopt);

  const std::string other = "abcdef";
  ReadingStateStore(temp / "real").save(other, Sample());
  // A symlink named like a state file and pointing at a real, valid state file still reads as
  // nothing, so load does not follow links.
  fs::create_symlink(temp / ("real/" + other + ".state"), temp / (other + ".state"));
  EXPECT_EQ(store.load(other), std::nullopt);
}

// Each invalid state throws std::invalid_argument before anything reaches the disk: a zoom out of
// range, too many bookmarks, or a count within the limit whose titles make the file too long.
TEST(ReadingState, SaveRefusesWhatItCouldNotReadBack) {
  test::TempFolder temp;
  const ReadingStateStore store(temp.path());
  BookState s;
  s.zoomPercent = 301;
  EXPECT_THROW(store.save(kKey, s), std::invalid_argument);
  s = BookState{};
  s.bookmarks.assign(kMaxBookmarks + 1, Bookmark{"N1", "t"});
  EXPECT_THROW(store.save(kKey, s), std::invalid_argument);
  ASSERT_TRUE(BookStateProblem(s));
  s.bookmarks.assign(kMaxBookmarks, Bookmark{"N1", std::string(100, 'x')});  // within the count, too long
  EXPECT_TRUE(BookStateProblem(s));
  EXPECT_THROW(store.save(kKey, s), std::invalid_argument);
  // No state file and no temporary: the refusals happen before any file is opened.
  EXPECT_TRUE(Names(temp.path()).empty()) << "nothing written";
  EXPECT_FALSE(BookStateProblem(Sample()));
}

// The refused keys are: empty, path-like, uppercase, with a dot, space or non-hex letter, 65
// characters long, or containing a NUL. load and save both throw for each one; 64 hex digits is
// the longest key accepted.
TEST(ReadingState, InvalidKeysAreRefused) {
  test::TempFolder temp;
  const ReadingStateStore store(fs::path(temp.path()) / "state");
  temp.write("escaped.state", Valid());
  for (const std::string& key : std::initializer_list<std::string>{"", "../escaped", "..", "/tmp/x", "ABCDEF", "abc.state", "ab cd", "0123g",
                                std::string(65, 'a'), std::string("ab\0cd", 5)}) {
    EXPECT_FALSE(IsValidBookKey(key)) << key;
    EXPECT_THROW(store.load(key), std::invalid_argument) << key;
    EXPECT_THROW(store.save(key, Sample()), std::invalid_argument) << key;
  }
  EXPECT_TRUE(IsValidBookKey(std::string(64, 'f')));
  // "escaped.state" sits one level above the store's folder, so "../escaped" would have reached
  // it; it must stay the only entry, which also shows that a refused save never created the
  // "state" folder.
  EXPECT_EQ(Names(temp.path()), std::set<std::string>{"escaped.state"});
}

// After an overwrite the folder holds only "<key>.state", so no temporary file from the second
// save remains.
TEST(ReadingState, SavingOverAStateLeavesNoTemporaryFile) {
  test::TempFolder temp;
  const ReadingStateStore store(temp.path());
  store.save(kKey, Sample());
  BookState next = Sample();
  next.scroll = 99;
  next.bookmarks.pop_back();
  store.save(kKey, next);
  EXPECT_EQ(store.load(kKey), next);
  EXPECT_EQ(Names(temp.path()), std::set<std::string>{kKey + ".state"});
}

TEST(ReadingState, FolderAndFileArePrivate) {
  test::TempFolder temp;
  // umask(0) keeps the process mask from narrowing any mode, so the 0700 and 0600 below come from
  // the store itself; the old mask is restored at the end.
  const mode_t old = ::umask(0);  // even when the user's mask would let others in
  const fs::path folder = fs::path(temp.path()) / "new parent" / "brenquil";
  ReadingStateStore(folder).save(kKey, Sample());
  // The store creates missing parents too ("new parent"), each as 0700.
  EXPECT_EQ(Mode(folder.parent_path()), 0700u);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(folder / (kKey + ".state")), 0600u);

  // A folder that already exists open to others is closed.
  const fs::path existing = fs::path(temp.path()) / "existing";
  fs::create_directory(existing);
  ::chmod(existing.c_str(), 0755);
  ReadingStateStore(existing).save(kKey, Sample());
  EXPECT_EQ(Mode(existing), 0700u);
  ::umask(old);
}

TEST(ReadingState, SaveReportsAFolderItCannotMake) {
  test::TempFolder temp;
  // A regular file stands where a parent folder is needed, so creating the folder fails and save
  // reports it as std::system_error.
  temp.write("file", "x");
  EXPECT_THROW(ReadingStateStore(fs::path(temp.path()) / "file" / "brenquil").save(kKey, Sample()), std::system_error);
}

TEST(ReadingState, ForgetAllRemovesOnlyItsOwnFiles) {
  test::TempFolder temp;
  const ReadingStateStore store(temp.path());
  // Only valid-key regular files and "<key>.state.tmp-…" leftovers like "abc.state.tmp-Ab12Cd" are
  // deleted. Everything in `others` must survive: an uppercase or non-hex key, an empty key before
  // ".state", other suffixes, a temporary suffix of another shape, and a subfolder.
  store.save(kKey, Sample());
  store.save("abc", BookState{});
  const std::set<std::string> others = {"notes.txt", "ABC.state", "abc.state.bak", "abc.statex", ".state",
                                        "abc.state.tmp-12", "x.state", "sub"};
  for (const std::string& name : others)
    if (name != "sub") temp.write(name, "keep");
  fs::create_directory(temp / "sub");
  temp.write("abc.state.tmp-Ab12Cd", "left by a crash");
  const std::string outside = (temp / "sub") + "/target";
  temp.write("sub/target", "keep");
  // A symlink with a valid state name is neither followed nor removed, and its target outside
  // keeps its contents.
  fs::create_symlink(outside, temp / "fedcba.state");  // named like ours, but not a file we made

  store.forgetAll();
  std::set<std::string> expected = others;
  expected.insert("fedcba.state");
  EXPECT_EQ(Names(temp.path()), expected);
  EXPECT_EQ(temp.read("sub/target"), "keep");
  EXPECT_EQ(store.load(kKey), std::nullopt);

  // A folder that was never created is a no-op for forgetAll, not an error.
  ReadingStateStore(fs::path(temp.path()) / "never made").forgetAll();  // nothing to forget
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // Saves any previous value before changing it, so the destructor can put it back or unset the
  // variable when there was none.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so `name` must outlive the object; every caller here passes a string
  // literal.
  const char* name_;
  std::optional<std::string> old_;
};

// An absolute XDG_STATE_HOME gives "<it>/brenquil". When it is unset, empty or relative, the
// folder is "$HOME/.local/state/brenquil". With neither set, the result must be absolute or a
// std::runtime_error.
TEST(ReadingState, DefaultFolder) {
  const ScopedEnv home("HOME", "/home/reader");
  {
    const ScopedEnv state("XDG_STATE_HOME", "/var/state/reader");
    EXPECT_EQ(ReadingStateStore::DefaultFolder(), fs::path("/var/state/reader/brenquil"));
  }
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/state"}) {
    const ScopedEnv state("XDG_STATE_HOME", unusable);
    EXPECT_EQ(ReadingStateStore::DefaultFolder(), fs::path("/home/reader/.local/state/brenquil"));
  }
  // These two guards are declared last, so they are destroyed first and restore the variables in
  // reverse order of change.
  const ScopedEnv state("XDG_STATE_HOME", nullptr);
  const ScopedEnv noHome("HOME", nullptr);
  try {
    EXPECT_TRUE(ReadingStateStore::DefaultFolder().is_absolute()) << "the account's home";
  } catch (const std::runtime_error&) {  // an account without a home folder: refused, never relative
  }
}

}  // namespace
}  // namespace brenquil
