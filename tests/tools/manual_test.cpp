// The tool's help, its manual page and its bash completion say the same commands and options,
// and `cmake --install` puts the pages and the completion where man and bash look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

namespace fs = std::filesystem;

// The folder beside the test data that holds the tool's manual page, the reader's manual page and
// the bash completion script.
const std::string kManual = std::string(BRENQUIL_TEST_DATA) + "/../man";

// A trailing newline gives no empty last line, but empty lines in the middle stay as empty
// strings; Block stops at the first of these.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The indented lines below `heading` up to the first empty line: "  first  rest".
std::vector<std::pair<std::string, std::size_t>> Block(const std::string& help, const std::string& heading) {
  std::vector<std::pair<std::string, std::size_t>> out;  // first word, column of the text after it
  bool in = false;
  for (const std::string& line : Lines(help)) {
    if (line == heading) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (line.empty()) break;
    // The description starts after the first double space found from column 2. For "  list    show
    // members" the gap is found at 6 and the text column is 10. A line with no double space gives
    // npos.
    const std::size_t text = line.find_first_not_of(' ', line.find("  ", 2));  // after the gap
    // The first word runs from the two-space indent to the next space.
    out.emplace_back(line.substr(2, line.find(' ', 2) - 2), text);
  }
  return out;
}

std::vector<std::string> HelpCommands() {
  std::vector<std::string> names;
  // The command names, in the order the top-level --help lists them.
  for (const auto& [name, column] : Block(RunTool({"--help"}).out, "commands:")) names.push_back(name);
  return names;
}

// Writes each '-' as "\-", the way the page spells hyphens, so "--password" is looked for as
// "\-\-password".
std::string Roff(std::string text) {
  std::string out;
  for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(Manual, HelpIsAlignedForEveryCommand) {
  const auto commands = Block(RunTool({"--help"}).out, "commands:");
  // A floor on the count, so a block that was cut short or never found fails here rather than
  // passing with nothing checked.
  ASSERT_GE(commands.size(), 13u);
  for (const auto& [name, column] : commands) EXPECT_EQ(column, commands.front().second) << name;
  for (const auto& [name, column] : commands) {
    const ToolResult help = RunTool({name, "--help"});
    EXPECT_EQ(help.exitCode, 0) << name;
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(help.out.rfind("usage: brenquil-book " + name + " ", 0), 0u) << help.out;
    const auto options = Block(help.out, "options:");
    for (const auto& [flag, at] : options) EXPECT_EQ(at, options.front().second) << name << " " << flag;
    // "help NAME" must print exactly what "NAME --help" prints.
    EXPECT_EQ(RunTool({"help", name}).out, help.out);
  }
}

// Every command that --help lists has its section in the manual page, and every option its
// --help shows is described there.
TEST(Manual, PageNamesEveryCommandAndOption) {
  const std::string page = ReadFile(kManual + "/brenquil-book.1");
  ASSERT_FALSE(page.empty());
  for (const std::string& name : HelpCommands()) {
    // A section heading is either the name followed by its arguments or the name alone before the
    // closing quote. The space or quote after the name keeps one command from matching another
    // whose name begins with it.
    std::size_t at = page.find("\n.SS \"" + name + " ");
    if (at == std::string::npos) at = page.find("\n.SS \"" + name + "\"");
    ASSERT_NE(at, std::string::npos) << name << " has no section";
    // The section ends at the next subsection or section, whichever comes first. If neither
    // follows, min is npos and substr takes the rest of the page.
    const std::size_t end = std::min(page.find("\n.SS ", at + 1), page.find("\n.SH ", at + 1));
    const std::string section = page.substr(at, end - at);
    for (const auto& [flag, column] : Block(RunTool({name, "--help"}).out, "options:"))
      EXPECT_NE(section.find(Roff(flag)), std::string::npos) << name << " " << flag;
  }
  // The reader's page names what its command line takes.
  const std::string reader = ReadFile(kManual + "/brenquil.1");
  // These strings are written with the page's own roff escapes.
  for (const char* argument : {".bbg", ".fce", "w=", "h=", "\\-\\-version", "\\-\\-note", "\\-\\-no\\-remember"})
    EXPECT_NE(reader.find(argument), std::string::npos) << argument;
}

// What bash offers after a command line typed so far.
std::set<std::string> Complete(const std::vector<std::string>& words) {
  // Word 0 is the tool itself, so COMP_CWORD, set to words.size(), points at the last given word,
  // the one being completed. Each word is wrapped in single quotes.
  std::string script = "source '" + kManual + "/brenquil-book.bash'; COMP_WORDS=('" BRENQUIL_BOOK_TOOL "'";
  for (const std::string& w : words) script += " '" + w + "'";
  script += "); COMP_CWORD=" + std::to_string(words.size()) + "; _brenquil_book; printf '%s\\n' \"${COMPREPLY[@]}\"";
  TempFolder dir;
  WriteFile(dir.path("script"), script);
  const std::string out = dir.path("out");
  // If bash fails, the result is an empty set, so the comparisons below fail instead of reading a
  // missing file.
  if (std::system(("bash '" + dir.path("script") + "' > '" + out + "'").c_str()) != 0) return {};
  std::set<std::string> offered;
  for (const std::string& line : Lines(ReadFile(out)))
    if (!line.empty()) offered.insert(line);
  return offered;
}

TEST(Manual, BashCompletesCommandsOptionsAndMemberNames) {
  if (!HaveTool("bash")) GTEST_SKIP();
  std::set<std::string> commands;
  for (const std::string& name : HelpCommands()) commands.insert(name);
  commands.insert({"--help", "--version"});
  // An empty word at the command position offers every command that --help lists, plus --help and
  // --version.
  EXPECT_EQ(Complete({""}), commands);
  EXPECT_EQ(Complete({"ex"}), (std::set<std::string>{"export", "extract"}));
  EXPECT_EQ(Complete({"extract", "--o"}), (std::set<std::string>{"--overwrite"}));
  // After --algorithm, only that option's values are offered.
  EXPECT_EQ(Complete({"create", "--algorithm", ""}), (std::set<std::string>{"zlib", "bzip2"}));

  TempFolder dir;
  WriteFile(dir.path("a.bbg"), BuildArchive({{"notes/one.md", "1"}, {"notes/two.md", "2"}, {"other.txt", "3"}}));
  // Member names come from the archive named on the line; here only those under the typed prefix
  // are offered.
  EXPECT_EQ(Complete({"extract", dir.path("a.bbg"), "notes/"}), (std::set<std::string>{"notes/one.md", "notes/two.md"}));
  // The book is still found after an option and its value, with a member already typed before the
  // word being completed.
  EXPECT_EQ(Complete({"extract", "-d", "out", dir.path("a.bbg"), "notes/one.md", "o"}),
            (std::set<std::string>{"other.txt"}));
}

TEST(Manual, InstalledWhereManAndBashLook) {
  TempFolder prefix;
  // Runs the install script made for the man folder, with the install prefix set to a temporary
  // folder.
  const std::string command = "cmake -DCMAKE_INSTALL_PREFIX='" + prefix.path() + "' -P '" BRENQUIL_BINARY_DIR
                              "/man/cmake_install.cmake' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The page is installed unchanged. The completion goes under the tool's name, without the .bash
  // suffix.
  EXPECT_EQ(ReadFile(prefix.path("share/man/man1/brenquil-book.1")), ReadFile(kManual + "/brenquil-book.1"));
  EXPECT_TRUE(fs::exists(prefix.path("share/bash-completion/completions/brenquil-book")));
}

}  // namespace
}  // namespace brenquil::test
