// The demo book: it builds cleanly, and the script that draws its pictures runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/archive/temp_folder.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

namespace fs = std::filesystem;

const std::string kDemo = std::string(BRENQUIL_TEST_DATA) + "/../demo";

TEST(Demo, BuildsWithoutWarnings) {
  TempFolder out;
  const ToolResult r = RunTool({"build", kDemo, out.path("demo.bbg")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Demo, BuildWarnsOfLinkSyntaxLeftAsText) {
  TempFolder src;
  src.writeAll({{"book.ini", "[Book]\nTitle=T\n"},
                {"toc.txt", "One = a.md\n"},
                {"a.md", "fine [link](<comment:two words>)\n[broken](comment:two words)\n"}});
  const ToolResult r = RunTool({"build", src.path(), src.path("out.bbg")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err.rfind("brenquil-book: warning: a.md:2: '](comment:two' did not become a link", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);  // one warning
}

TEST(Demo, BuildSaysWhatTheBookHolds) {
  TempFolder src;
  src.writeAll({{"toc.txt", "One = a.md\n  Two = b.md\n"},
                {"a.md", "---\nattachments: f.txt\n---\n![p](p.png)\n"},
                {"b.md", "text\n"},
                {"f.txt", "attached"},
                {"p.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')}});
  const ToolResult r = RunTool({"build", src.path(), src.path("out.bbg")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string size = std::to_string(fs::file_size(src.path("out.bbg")));
  EXPECT_TRUE(std::regex_match(r.out, std::regex(src.path("out.bbg") + ": 2 entries, 2 notes, 1 picture, 1 attachment, " +
                                                 size + " bytes, built in [0-9]+\\.[0-9][0-9] s\n"
                                                 "search index: [0-9.]+ (bytes|KiB|MiB) \\([0-9.]+ (bytes|KiB|MiB) stored\\)\n")))
      << r.out;
  EXPECT_EQ(RunTool({"build", src.path(), src.path("out.bbg"), "-q"}).out, "");
}

// The book is written beside the old one and replaces it only when whole: a build that fails,
// in the source or on a full disk, leaves the old book and nothing else.
TEST(Demo, FailedBuildKeepsTheOldBook) {
  const struct {
    const char* note;
    std::int64_t fileSizeLimit;
  } rows[] = {{"[x](missing.md)\n", 0}, {"fine\n", 20000}};
  for (const auto& row : rows) {
    TempFolder src;
    // The attachment does not deflate much: the book outgrows the limit.
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * i * 2654435761u) >> 13);
    src.writeAll({{"toc.txt", "One = a.md\n"},
                  {"a.md", std::string("---\nattachments: big.bin\n---\n") + row.note},
                  {"big.bin", big}});
    src.write("out.bbg", "old");
    const ToolResult r = RunTool({"build", src.path(), src.path("out.bbg")}, {}, row.fileSizeLimit);
    EXPECT_NE(r.exitCode, 0) << row.note;
    EXPECT_EQ(src.read("out.bbg"), "old") << row.note;
    for (const auto& e : fs::directory_iterator(src.path()))
      EXPECT_EQ(e.path().filename().string().rfind("out.bbg.", 0), std::string::npos) << e.path();
  }
}

// The pictures are committed; the script must still draw every one of them from a bare copy.
TEST(Demo, PicturesScriptDrawsEveryPicture) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  TempFolder copy;
  fs::copy(kDemo, copy.path(), fs::copy_options::recursive);
  std::vector<std::string> pictures;
  for (const auto& e : fs::recursive_directory_iterator(copy.path())) {
    const std::string ext = e.path().extension().string();
    if (ext == ".jpg" || ext == ".png" || ext == ".gif" || ext == ".ico" || e.path().filename() == "sizes.ini") {
      pictures.push_back(fs::relative(e.path(), copy.path()).string());
      fs::remove(e.path());
    }
  }
  ASSERT_FALSE(pictures.empty());
  ASSERT_EQ(std::system(("bash '" + copy.path("make_pictures.sh") + "' >/dev/null 2>&1").c_str()), 0);
  for (const std::string& p : pictures) EXPECT_TRUE(fs::exists(copy.path(p))) << p;
  EXPECT_EQ(RunTool({"build", copy.path(), copy.path("demo.bbg")}).exitCode, 0);
}

}  // namespace
}  // namespace brenquil::test
