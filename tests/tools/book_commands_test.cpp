// The archive commands on a book: they read its members with the archive password of its
// header, as the reader does, and want the book password only when the book has one and only
// where they read or write members.
#include <gtest/gtest.h>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

class BookCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string password : {"", "secret"}) {
      TempFolder src;
      src.writeAll({{"book.ini", "[Book]\nTitle=T\nPassword=" + password + "\n"},
                    {"toc.txt", "One = a.md\n  Two = b.md\n"},
                    {"a.md", "first note\n"},
                    {"b.md", "second note\n"}});
      const ToolResult built = RunTool({"build", src.path(), path(password.empty() ? "open.bbg" : "locked.bbg"), "-q"});
      ASSERT_EQ(built.exitCode, 0) << built.err;
    }
    WriteFile(path("new.txt"), "added");
    // A reader copy carrying the book: a program whose offset field lies in its DOS stub.
    std::string program(512, '\0');
    program[0] = 'M', program[1] = 'Z', program[0x3C] = static_cast<char>(0x80);
    WriteFile(path("program.exe"), program);
    ASSERT_EQ(RunTool({"bind", path("program.exe"), path("open.bbg"), path("reader.exe")}).exitCode, 0);
  }
  std::string path(const std::string& name) const { return dir_.path(name); }
  TempFolder dir_;
};

TEST_F(BookCommands, EveryCommandReadsTheBookAsTheReaderDoes) {
  const struct {
    std::string book;
    std::vector<std::string> command;  // {command, args after the book}
    std::vector<std::string> password;  // --password and its value, or nothing
    int exitCode;
  } rows[] = {
      {"open.bbg", {"test"}, {}, 0},
      {"open.bbg", {"extract", "-d", "out"}, {}, 0},
      {"open.bbg", {"extract", "[st].txt", "-o", "-"}, {}, 0},
      {"open.bbg", {"add", "n.txt=NEW"}, {}, 0},
      {"open.bbg", {"list"}, {}, 0},
      {"open.bbg", {"info"}, {}, 0},
      {"reader.exe", {"test"}, {}, 0},
      {"reader.exe", {"extract", "[st].txt", "-o", "-"}, {}, 0},
      {"locked.bbg", {"test"}, {}, 3},
      {"locked.bbg", {"test"}, {"--password", "wrong"}, 3},
      {"locked.bbg", {"test"}, {"--password", "secret"}, 0},
      {"locked.bbg", {"extract", "-d", "out"}, {}, 3},
      {"locked.bbg", {"extract", "-d", "out"}, {"--password", "secret"}, 0},
      {"locked.bbg", {"extract", "[st].txt", "-o", "-"}, {}, 3},
      {"locked.bbg", {"extract", "[st].txt", "-o", "-"}, {"--password", "secret"}, 0},
      {"locked.bbg", {"add", "n.txt=NEW"}, {}, 3},
      {"locked.bbg", {"add", "n.txt=NEW"}, {"--password", "secret"}, 0},
      {"locked.bbg", {"list"}, {}, 0},  // the directory only: no member is read
      {"locked.bbg", {"comment"}, {}, 0},
  };
  for (const auto& row : rows) {
    TempFolder work;
    const std::string book = work.path(row.book);
    WriteFile(book, ReadFile(path(row.book)));
    std::vector<std::string> args = {row.command[0], book};
    for (std::size_t i = 1; i < row.command.size(); ++i)
      args.push_back(row.command[i] == "out"         ? work.path("out")
                     : row.command[i] == "n.txt=NEW" ? "n.txt=" + path("new.txt")
                                                     : row.command[i]);
    args.insert(args.end(), row.password.begin(), row.password.end());
    const ToolResult r = RunTool(args);
    std::string what = row.book;
    for (const auto& a : row.command) what += " " + a;
    for (const auto& a : row.password) what += " " + a;
    EXPECT_EQ(r.exitCode, row.exitCode) << what << "\n" << r.out << r.err;
    if (row.exitCode == 3) {
      EXPECT_EQ(r.out, "") << what;  // not one member was read
      EXPECT_NE(r.err.find("book"), std::string::npos) << what << ": " << r.err;
    }
    if (row.exitCode != 0 || row.command[0] != "add") continue;
    // The added member is written with the book's own password, so the book reads on.
    EXPECT_EQ(RunTool({"test", book, "--password", "secret"}).exitCode, 0) << what;
    EXPECT_EQ(RunTool({"extract", book, "n.txt", "-o", "-", "--password", "secret"}).out, "added") << what;
    EXPECT_EQ(RunTool({"info", book}).exitCode, 0) << what;
  }
}

}  // namespace
}  // namespace brenquil::test
