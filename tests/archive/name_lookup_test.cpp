// Lookups by plain name go through an index; every answer must be the one the walk over the
// directory gives, in the same order.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/archiver.h"
#include "archive/dir_item.h"
#include "archive/mask_match.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"

namespace brenquil::test {
namespace {

// The lookup rule written out as a walk: whole name or file-name part against the mask,
// one trailing separator ignored, backslashes of the mask read as slashes.
std::vector<int> WalkAll(const TArchiver& a, std::string mask, std::uint32_t attributes, bool recurse) {
  std::replace(mask.begin(), mask.end(), '\\', '/');
  const auto folder = [](const std::string& n) {
    const auto s = n.find_last_of('/');
    return s == std::string::npos ? std::string() : n.substr(0, s);
  };
  std::vector<int> hits;
  for (int i = 0; i < a.Count(); ++i) {
    std::string name = a.Item(i).Name;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    const auto slash = name.find_last_of("/\\");
    const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!recurse && folder(name) != folder(mask)) continue;
    if (!MatchesMask(name, mask) && !MatchesMask(part, mask)) continue;
    if ((a.Item(i).header.externalAttributes & 0x1E & ~attributes) != 0) continue;
    hits.push_back(i);
  }
  return hits;
}

std::vector<int> FindAll(TArchiver& a, const std::string& mask, std::uint32_t attributes) {
  std::vector<int> hits;
  TArcArchiveItem item;
  for (bool found = a.FindFirst(mask, item, attributes); found; found = a.FindNext(item)) hits.push_back(item.Index);
  return hits;
}

MemberSpec Entry(const std::string& name, std::uint32_t attributes = 0x20) {
  MemberSpec m(name, "x");
  m.attributes = attributes;
  return m;
}

const std::vector<MemberSpec> kEntries = {
    Entry("notes/1.rvf"),      Entry("sub/[st].txt"), Entry("[st].txt"),       Entry("SUB/[ST].TXT"),
    Entry("a\\b.txt"),         Entry("b.txt"),        Entry("dir/"),           Entry("x."),
    Entry("deep/er/[st].txt"), Entry("hidden.txt", 0x22), Entry("notes/2.rvf"), Entry("[sT].TxT"),
    Entry("st.txt"),           Entry("dir/b.txt"),
    // Code page 936: B0 41 and B0 61 are two characters whose trail bytes look like "A" and "a".
    Entry("\xB0\x41.txt"),      Entry("sub/\xB0\x61.txt"),
};

const char* const kMasks[] = {
    "[st].txt", "[ST].TXT", "sub/[st].txt", "SUB\\[st].txt", "sub\\[ST].txt", "b.txt", "a\\b.txt", "a/b.txt",
    "dir",      "dir/b.txt", "x",           "x.",            "hidden.txt",   "notes/2.rvf", "2.rvf", "missing",
    "",         "*.txt",     "sub/*",       "?st?.txt",      "st.txt",       "er/[st].txt", "deep/er/[st].txt",
    "\xB0\x41.txt", "\xB0\x61.TXT", "sub/\xB0\x41.txt", "\xB0?.txt",
};

TEST(NameLookup, IndexAnswersAsTheWalkInOrder) {
  TMemoryStream s(BuildArchive(kEntries));
  TArchiver a;
  a.OpenArchive(s, false);
  for (const bool recurse : {true, false}) {
    a.Options.Recurse = recurse;
    for (const std::uint32_t attributes : {kAllAttributes, 0x20u}) {
      for (const char* mask : kMasks) {
        const std::vector<int> walked = WalkAll(a, mask, attributes, recurse);
        EXPECT_EQ(FindAll(a, mask, attributes), walked)
            << "mask \"" << mask << "\" recurse " << recurse << " attributes " << attributes;
        EXPECT_EQ(a.HasMember(mask, attributes), !walked.empty()) << "mask \"" << mask << "\" recurse " << recurse;
      }
    }
  }
  a.Options.Recurse = true;
  EXPECT_EQ(FindAll(a, "[st].txt", kAllAttributes), (std::vector<int>{1, 2, 3, 8, 11}));
  EXPECT_EQ(FindAll(a, "\xB0\x41.TXT", kAllAttributes), std::vector<int>{14});
  EXPECT_EQ(FindAll(a, "\xB0\x61.txt", kAllAttributes), std::vector<int>{15});
  EXPECT_EQ(FindAll(a, "\xB0?.txt", kAllAttributes), (std::vector<int>{14, 15}));
}

// Enciphered names are read only as far as a lookup needs them: the first lookup of a freshly
// opened archive finds its member by the enciphered form of the name, and must still give the
// first entry that matches in any case or by its file-name part, or fall back to the index.
TEST(NameLookup, FirstLookupBeforeAnyNameIsReadAnswersAsTheWalk) {
  std::vector<MemberSpec> entries;
  for (const MemberSpec& m : kEntries) {
    MemberSpec locked = m;
    locked.password = "pw";
    entries.push_back(locked);
  }
  const std::string archive = BuildArchive(entries);
  std::vector<std::vector<int>> expected;
  {
    TMemoryStream s(archive);
    TArchiver walker;
    walker.OpenArchive(s, false);
    for (const char* mask : kMasks) expected.push_back(WalkAll(walker, mask, kAllAttributes, true));
  }
  for (const std::uint32_t attributes : {kAllAttributes, 0x20u}) {
    for (std::size_t m = 0; m < std::size(kMasks); ++m) {
      {  // whether there is a match, as the first lookup: the stored name's hit may answer it
        TMemoryStream s(archive);
        TArchiver a;
        a.OpenArchive(s, false);
        EXPECT_EQ(a.HasMember(kMasks[m], attributes), !WalkAll(a, kMasks[m], attributes, true).empty())
            << "mask \"" << kMasks[m] << "\"";
      }
      TMemoryStream s(archive);
      TArchiver a;
      a.OpenArchive(s, false);
      const std::vector<int> found = FindAll(a, kMasks[m], attributes);
      EXPECT_EQ(found, WalkAll(a, kMasks[m], attributes, true)) << "mask \"" << kMasks[m] << "\"";
      if (attributes == kAllAttributes) {
        EXPECT_EQ(found, expected[m]) << "mask \"" << kMasks[m] << "\"";
      }
    }
  }
  // A later start: the exact name "[st].txt" is entry 2, but entry 3 matches it in another case.
  TMemoryStream s(archive);
  TArchiver a;
  a.OpenArchive(s, false);
  TArcArchiveItem item;
  item.Mask = "[st].txt";
  item.Attributes = kAllAttributes;
  item.Index = 2;
  ASSERT_TRUE(a.FindNext(item));
  EXPECT_EQ(item.Index, 3);
  EXPECT_EQ(a.Item(3).Name, "SUB/[ST].TXT");
}

// The index never answers for a directory it was not built from: another archive of the
// same size, members added and dropped while an update is pending, a commit.
TEST(NameLookup, IndexFollowsTheDirectory) {
  TMemoryStream first(BuildArchive({Entry("one"), Entry("two")}));
  TMemoryStream second(BuildArchive({Entry("three"), Entry("one")}));
  TArchiver a;
  a.OpenArchive(first, false);
  EXPECT_EQ(FindAll(a, "one", kAllAttributes), std::vector<int>{0});
  a.OpenArchive(second, false);
  EXPECT_EQ(FindAll(a, "one", kAllAttributes), std::vector<int>{1});
  EXPECT_EQ(FindAll(a, "two", kAllAttributes), std::vector<int>{});

  a.BeginUpdate();
  a.AddFromString("added", "a", 32);
  EXPECT_EQ(FindAll(a, "added", kAllAttributes), std::vector<int>{2});
  a.CancelUpdate();
  EXPECT_EQ(FindAll(a, "added", kAllAttributes), std::vector<int>{});
  a.BeginUpdate();
  a.AddFromString("other", "o", 32);
  a.CancelUpdate();
  a.AddFromString("third", "t", 32);  // same count as during the first update
  EXPECT_EQ(FindAll(a, "added", kAllAttributes), std::vector<int>{});
  EXPECT_EQ(FindAll(a, "third", kAllAttributes), std::vector<int>{2});
}

// The exact-name index of the directory array (used when a member is added) answers like a
// walk: the first entry whose name equals without regard to ASCII case (trail bytes of
// two-byte characters excepted), kept in step by appends and dropped by structural changes.
TEST(DirArrayNames, FirstMatchAcrossAppendsAndChanges) {
  TArcDirArray dir;
  auto append = [&](const char* name) {
    TDirItem item;
    item.Name = name;
    dir.Append(item);
  };
  append("Dir/File.txt");
  append("[st].txt");
  EXPECT_EQ(dir.FileExists("dir/FILE.TXT"), 0);
  append("DIR/file.txt");  // a second entry of the same name: the first still answers
  append("new.txt");       // appended after the index was built
  EXPECT_EQ(dir.FileExists("dir/file.txt"), 0);
  EXPECT_EQ(dir.FileExists("NEW.TXT"), 3);
  EXPECT_EQ(dir.FileExists("s.txt"), -1);
  append("\xB0\x41.TXT");
  EXPECT_EQ(dir.FileExists("\xB0\x61.txt"), -1);
  EXPECT_EQ(dir.FileExists("\xB0\x41.txt"), 4);
  dir.DeleteItem(0);
  EXPECT_EQ(dir.FileExists("dir/file.txt"), 1);
  EXPECT_EQ(dir.FileExists("[ST].txt"), 0);
  TArcDirArray other;
  other.Assign(dir);
  other.SetCount(1);
  EXPECT_EQ(other.FileExists("new.txt"), -1);
  EXPECT_EQ(other.FileExists("[st].txt"), 0);
  dir.Clear();
  EXPECT_EQ(dir.FileExists("[st].txt"), -1);
}

}  // namespace
}  // namespace brenquil::test
