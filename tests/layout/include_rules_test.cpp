// Every `#include "…"` of our sources against the table of docs/architecture.md: which folder may
// include which, and which folders stay free of Qt. The table is read, not copied, so the page
// and the code cannot disagree without this test failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brenquil {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(BRENQUIL_TEST_DATA).parent_path();

struct FolderRule {
  std::set<std::string> mayInclude;  // folders, each ending in '/'
  bool qtFree = false;
};

std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) cells.push_back(cell);
  return cells;
}

std::vector<std::string> backticked(const std::string& text) {
  static const std::regex quoted("`([^`]+)`");
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// The rows of the table headed "| folder | target | includes from our folders | Qt-free |".
std::map<std::string, FolderRule> readRules() {
  std::ifstream page(kRoot / "docs/architecture.md");
  std::map<std::string, FolderRule> rules;
  std::string line;
  bool inTable = false;
  while (std::getline(page, line)) {
    if (line.starts_with("| folder | target | includes from our folders |")) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (!line.starts_with("|")) break;
    const auto cells = cellsOf(line);
    if (cells.size() < 4 || cells[0].find("---") != std::string::npos) continue;
    const auto folders = backticked(cells[0]);
    if (folders.size() != 1) continue;
    FolderRule& rule = rules[folders[0]];
    for (const auto& f : backticked(cells[2]))
      if (f.ends_with("/")) rule.mayInclude.insert(f);
    rule.qtFree = cells[3].find("yes") != std::string::npos;
  }
  return rules;
}

// The listed folder a path lies in: the longest listed prefix.
std::string ownerOf(const std::string& path, const std::map<std::string, FolderRule>& rules) {
  std::string best;
  for (const auto& [folder, rule] : rules)
    if (path.starts_with(folder) && folder.size() > best.size()) best = folder;
  return best;
}

bool isSource(const fs::path& p) {
  const auto ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".c";
}

// Our sources: every folder of the tree but the build folders, hidden ones and the generated
// header of build settings.
std::vector<std::string> sourceFiles() {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && it.depth() == 0 && (name.starts_with("build") || name.starts_with("."))) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && isSource(it->path())) out.push_back(fs::relative(it->path(), kRoot).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(IncludeRules, TheTableIsThere) {
  const auto rules = readRules();
  for (const char* folder : {"archive/", "archive/internal/", "base/", "book/core/", "app/", "tests/"})
    EXPECT_TRUE(rules.contains(folder)) << folder << " has no row in docs/architecture.md";
  for (const auto& [folder, rule] : rules) {
    EXPECT_TRUE(rule.mayInclude.contains(folder)) << folder << " does not list itself";
    for (const auto& allowed : rule.mayInclude)
      EXPECT_TRUE(rules.contains(allowed)) << folder << " may include " << allowed << ", which has no row";
  }
}

TEST(IncludeRules, EveryIncludeFollowsTheTable) {
  const auto rules = readRules();
  ASSERT_FALSE(rules.empty());
  static const std::regex ours(R"(^\s*#\s*include\s+"([^"]+)\")");
  static const std::regex system(R"(^\s*#\s*include\s+<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>)");
  int files = 0;
  for (const std::string& file : sourceFiles()) {
    const std::string owner = ownerOf(file, rules);
    if (owner.empty()) {
      ADD_FAILURE() << file << " lies in no folder of docs/architecture.md's table";
      continue;
    }
    ++files;
    const FolderRule& rule = rules.at(owner);
    std::ifstream in(kRoot / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (rule.qtFree && std::regex_search(line, m, system))
        ADD_FAILURE() << file << ":" << number << ": Qt header <" << m[1] << "> in a Qt-free folder";
      if (!std::regex_search(line, m, ours)) continue;
      const std::string included = m[1];
      // A name without a folder is a file beside it (a moc file, a bench's own header); the
      // build settings are generated for every target.
      if (included.find('/') == std::string::npos || included.starts_with("brenquil/")) continue;
      const std::string target = ownerOf(included, rules);
      EXPECT_TRUE(!target.empty() && rule.mayInclude.contains(target))
          << file << ":" << number << ": " << owner << " may not include \"" << included << "\"";
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace brenquil
