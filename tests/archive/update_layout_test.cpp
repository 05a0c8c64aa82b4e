// Updates of archives laid out otherwise than our writer lays them out: a directory in another
// order than the data, gaps, a program in front, names longer than ours, a lost directory.
// One layout per row, with the update it gets and what must hold afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <limits>

#include "archive/archiver.h"
#include "archive/internal/dir_manager.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/failing_stream.h"
#include "tests/archive/temp_folder.h"
#include "tests/archive/update_model.h"

namespace brenquil::test {
namespace {

const std::string kStub = "#!/bin/sh\nexec the reader\n" + std::string(500, '\0');

// The fixture's members as a model (all of BuildArchive's members share one time).
Model ModelOf(const std::vector<MemberSpec>& specs, const std::string& comment = {}) {
  Model model;
  model.comment = comment;
  for (const MemberSpec& s : specs) {
    ModelMember m;
    m.name = s.name;
    m.bytes = s.content;
    m.attributes = s.attributes;
    m.time = 0x6000;
    m.date = 0x5A21;
    m.folder = !s.name.empty() && s.name.back() == '/';
    model.members.push_back(m);
  }
  return model;
}

struct LayoutRow {
  const char* what;
  bool zip;
  bool reorder;
  bool gaps;
  bool stub;
  std::function<Op(const Model&)> update;
};

void PrintTo(const LayoutRow& row, std::ostream* os) { *os << RowName(row.what); }

Op Replace(int index, const Model& m) {
  Op op;
  op.kind = OpKind::Replace;
  op.index = index;
  op.name = m.members[static_cast<std::size_t>(index)].name;
  op.bytes = "replaced " + op.name;
  op.unixTime = 1700000000;
  return op;
}

class UpdateLayout : public ::testing::TestWithParam<LayoutRow> {};

// Three members; after the update every member the model holds reads back, through the whole
// file and, behind a stub, from the archive's own start.
TEST_P(UpdateLayout, EveryMemberSurvivesTheUpdate) {
  const LayoutRow& row = GetParam();
  const std::vector<MemberSpec> specs = {{"a.txt", Content(3000, 1)}, {"b.txt", Content(5000, 2)},
                                         {"c.txt", Content(100, 3)}};
  Model model = ModelOf(specs);
  std::string bytes = BuildArchive(specs, {row.zip, ""});
  Choices c(7);
  if (row.reorder || row.gaps) bytes = Scramble(bytes, model, c, row.reorder, row.gaps);
  const std::size_t stub = row.stub ? kStub.size() : 0;
  if (row.stub) bytes = kStub + bytes;
  TempFolder dir;
  const std::string path = dir.path("a.zip");
  WriteFile(path, bytes);
  {
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
    ASSERT_EQ(ApplyOp(a, model, row.update(model)), "");
  }
  TArchiver b;
  b.FileName = path;
  b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  EXPECT_EQ(CheckArchive(b, model), "");
  if (stub) {
    TReadOnlyFileStream window(path, static_cast<std::int64_t>(stub), std::numeric_limits<std::int64_t>::max());
    TArchiver w;
    w.OpenArchive(window, false);
    EXPECT_EQ(CheckArchive(w, model), "") << "from the archive's own start";
    EXPECT_EQ(ReadFile(path).substr(0, stub), kStub);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdateLayout,
    ::testing::Values(
        LayoutRow{"directory out of order, replace the member whose data lie first", true, true, false, false,
                  [](const Model& m) { return Replace(m.find("a.txt"), m); }},
        LayoutRow{"directory out of order, replace the member listed first", true, true, false, false,
                  [](const Model& m) { return Replace(0, m); }},
        LayoutRow{"directory out of order, delete the member listed first", true, true, false, false,
                  [](const Model&) {
                    Op op;
                    op.kind = OpKind::Delete;
                    op.index = 0;
                    return op;
                  }},
        LayoutRow{"directory out of order, add a member", true, true, false, false,
                  [](const Model&) {
                    Op op;
                    op.kind = OpKind::Add;
                    op.name = "new.txt";
                    op.bytes = "new";
                    op.unixTime = 1700000000;
                    return op;
                  }},
        LayoutRow{"directory out of order, rename the last member", true, true, false, false,
                  [](const Model& m) {
                    Op op;
                    op.kind = OpKind::Rename;
                    op.index = static_cast<int>(m.members.size()) - 1;
                    op.name = "renamed-to-a-longer-name.txt";
                    return op;
                  }},
        LayoutRow{"gaps between and in front of the members, replace the second", true, false, true, false,
                  [](const Model& m) { return Replace(1, m); }},
        LayoutRow{"native, directory out of order, replace the first member's data", false, true, false, false,
                  [](const Model& m) { return Replace(m.find("a.txt"), m); }},
        LayoutRow{"native behind a stub, add a member", false, false, false, true,
                  [](const Model&) {
                    Op op;
                    op.kind = OpKind::Add;
                    op.name = "new.txt";
                    op.bytes = "new";
                    op.unixTime = 1700000000;
                    return op;
                  }},
        LayoutRow{"native behind a stub, replace the first member", false, false, false, true,
                  [](const Model& m) { return Replace(0, m); }},
        LayoutRow{"zip family behind a program, replace the second member", true, false, false, true,
                  [](const Model& m) { return Replace(1, m); }},
        LayoutRow{"zip family behind a program, comment the first member", true, false, false, true,
                  [](const Model&) {
                    Op op;
                    op.kind = OpKind::EntryComment;
                    op.index = 0;
                    op.comment = std::string(300, 'c');
                    return op;
                  }}));

// The stored offsets of an archive behind a stub count from the archive's own start before and
// after a commit: the directory offset in the end record is where the directory lies less the
// stub.
TEST(UpdateBehindStub, TheEndRecordKeepsCountingFromTheArchive) {
  for (const bool zip : {false, true}) {
    TMemoryStream s(kStub + BuildArchive({{"a.txt", "one"}}, {zip, ""}));
    {
      TArchiver a;
      a.OpenArchive(s, false);
      a.AddFromString("b.txt", "two", 32);
    }
    const std::string& bytes = s.DataString();
    const std::size_t end = bytes.size() - 22;
    const std::uint32_t size = Get32(bytes, end + 12);
    EXPECT_EQ(Get32(bytes, end + 16), end - size - kStub.size()) << zip;
  }
}

// Another program's names and comments are kept as stored: a name longer than 256 bytes, a
// backslash, a comment of 700 bytes. The directory's name must stay the local header's, and a
// member named over 256 bytes may be replaced (a new name that long is still refused).
TEST(UpdatePeerNames, StoredNamesStayAsTheLocalHeadersHaveThem) {
  const std::string longName = std::string(300, 'n') + ".txt";
  TMemoryStream s(BuildArchive({{longName, "long"}, {"Dir\\File.txt", "slash"}}, {true, ""}));
  {
    TArchiver a;
    a.OpenArchive(s, false);
    EXPECT_EQ(a.Item(0).Name, longName);
    EXPECT_EQ(a.Item(1).Name, "Dir/File.txt");
    a.AddFromString("new.txt", "new", 32);
    a.AddFromString(longName, "replaced", 32);
    a.SetItemComment(0, std::string(700, 'c'));
    EXPECT_THROW(a.AddFromString(std::string(257, 'x'), "refused", 32), ENameTooLong);
  }
  const std::string& bytes = s.DataString();
  // Every directory entry names its member as the member's local header does.
  const std::size_t end = bytes.size() - 22;
  std::size_t at = end - Get32(bytes, end + 12);
  for (int i = 0; i < 3; ++i) {
    const std::uint16_t n = Get16(bytes, at + 28);
    const std::size_t local = Get32(bytes, at + 42);
    EXPECT_EQ(bytes.substr(at + 46, n), bytes.substr(local + 30, Get16(bytes, local + 26))) << i;
    at += 46u + n + Get16(bytes, at + 30) + Get16(bytes, at + 32);
  }
  TArchiver b;
  b.OpenArchive(s, false);
  ASSERT_EQ(b.Count(), 3);
  EXPECT_EQ(b.Item(0).Name, longName);
  EXPECT_EQ(b.Item(0).extras().Comment, std::string(700, 'c'));
  std::string text;
  b.ExtractToString("Dir/File.txt", text);
  EXPECT_EQ(text, "slash");
  TMemoryStream first;
  b.ExtractItem(0, first);
  EXPECT_EQ(first.DataString(), "replaced");
}

// Without a usable end record: one row per layout, with what the directory then holds.
struct LostDirectoryRow {
  const char* what;
  std::string bytes;
  bool rebuilt;
  std::uint32_t firstAttributes;
  std::string comment;
};

void PrintTo(const LostDirectoryRow& row, std::ostream* os) { *os << RowName(row.what); }

class LostDirectory : public ::testing::TestWithParam<LostDirectoryRow> {};

TEST_P(LostDirectory, MembersKeepWhatTheyAre) {
  const LostDirectoryRow& row = GetParam();
  TMemoryStream s(row.bytes);
  TArchiver a;
  a.OpenArchive(s, false);
  EXPECT_EQ(a.DirectoryRebuilt(), row.rebuilt);
  ASSERT_GE(a.Count(), 1);
  EXPECT_EQ(a.Item(0).header.externalAttributes, row.firstAttributes);
  EXPECT_EQ(a.GetFileComment(), row.comment);
  a.AddFromString("new.txt", "new", 32);
  TArchiver b;
  b.OpenArchive(s, false);
  EXPECT_FALSE(b.DirectoryRebuilt());
  EXPECT_EQ(b.Item(0).header.externalAttributes, row.firstAttributes) << "written back";
}

MemberSpec WithAttributes(MemberSpec m, std::uint32_t attributes) {
  m.attributes = attributes;
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LostDirectory,
    ::testing::Values(
        LostDirectoryRow{"native, an empty member, a byte after the end record",
                         BuildArchive({{"empty.txt", ""}, {"b", "b"}}) + "!", true, 0x20, ""},
        LostDirectoryRow{"native, a folder, a byte after the end record",
                         BuildArchive({WithAttributes({"sub/", ""}, 0x10), {"b", "b"}}) + "!", true, 0x10, ""},
        LostDirectoryRow{"zip, bytes after a sound directory",
                         BuildArchive({WithAttributes({"empty.txt", ""}, 0x21), {"b", "b"}}, {true, "kept"}) + "junk",
                         false, 0x21, "kept"},
        LostDirectoryRow{"zip, end record cut", [] {
                           std::string a = BuildArchive({{"empty.txt", ""}, {"b", "b"}}, {true, ""});
                           a.resize(a.size() - 4);
                           return a;
                         }(),
                         true, 0x20, ""}));

// A device that refuses bytes is reported as such, naming the file; a commit it stops leaves
// the archive as it was.
TEST(FullDevice, IsReportedWithThePathAndTheArchiveRestored) {
  if (::access("/dev/full", W_OK) == 0) {
    TFileStream full("/dev/full", fmOpenReadWrite);
    try {
      full.WriteString("x");
      ADD_FAILURE() << "written";
    } catch (const EFWriteError& e) {
      EXPECT_STREQ(e.what(), "/dev/full: no space left on the device");
    }
  }
  class FullAfter : public FailingStream {
   public:
    using FailingStream::FailingStream;
    std::size_t Write(const void* buffer, std::size_t count) override {
      if (++writes == failAt) throw EFWriteError("/books/full.bbg", ENOSPC);
      return TMemoryStream::Write(buffer, count);
    }
  };
  const std::string before = BuildArchive({{"a", Content(1000)}, {"b", "bee"}});
  for (int n = 1; n < 6; ++n) {
    FullAfter s(before);
    TArchiver a;
    a.OpenArchive(s, false);
    s.failAt = n;
    try {
      a.AddFromString("a", Content(200000, 5), 32);
      ADD_FAILURE() << "write " << n << " succeeded";
    } catch (const EFWriteError& e) {
      EXPECT_STREQ(e.what(), "/books/full.bbg: no space left on the device") << n;
    }
    EXPECT_EQ(s.DataString(), before) << n;
  }
}

}  // namespace
}  // namespace brenquil::test
