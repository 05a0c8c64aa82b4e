#include "book/core/toc.h"

#include <cstdio>

#include "book/core/book_errors.h"
#include "book/core/split_field.h"
#include "book/core/text_util.h"

namespace brenquil {
namespace {

// 1-based column `from` and `width` characters of the line, as far as the line goes.
std::string columns(std::string_view line, std::size_t from, std::size_t width) {
  if (from - 1 >= line.size()) return {};
  return std::string(line.substr(from - 1, width));
}

std::string fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

const std::string& StTxt::line(std::size_t i) const {
  static const std::string empty;
  return i < lines.size() ? lines[i] : empty;
}

StTxt ParseStTxt(std::string_view text) { return StTxt{SplitLines(text)}; }

std::size_t FirstTocLine(int version) { return version < kTocLine12Version ? 1 : 12; }

int TocEntryLevel(std::string_view line) {
  const std::string text = columns(line, 19, 2);
  const auto level = ParseInt(text);
  if (!level) throw EBookFormatError("'" + text + "' is not a valid integer value");
  return *level;
}

NoteNodeData ParseTocEntry(std::string_view line) {
  NoteNodeData d;
  d.NoteId = columns(line, 1, 18);
  const std::string number = columns(line, 21, 2);
  const auto n = ParseInt(number);
  if (!n) throw EBookFormatError("'" + number + "' is not a valid integer value");
  d.Column21Number = *n;
  d.LockFlags = columns(line, 23, 8);
  d.Column31Text = columns(line, 31, 7);
  d.Column38Text = columns(line, 38, 14);
  d.Column52Text = columns(line, 52, 8);
  d.Column60Text = columns(line, 60, 18);
  d.IconKind = columns(line, 78, 2);
  d.Title = line.size() >= 80 ? std::string(line.substr(79)) : std::string();
  return d;
}

TocBuild BuildToc(const std::vector<std::string>& lines, std::size_t first) {
  if (lines.size() < first + 1) throw EBookFormatError("The table of contents has too few lines");
  int base = TocEntryLevel(lines[first]);
  if (base > 0) base = -base;

  TocBuild build;
  build.nodes.reserve(lines.size() - first);  // one allocation: growing moves every entry again
  int previousLevel = 0;
  int previousNode = -1;
  int parent = -1;
  auto depthOf = [&](int node) { return node < 0 ? 0 : build.nodes[static_cast<std::size_t>(node)].depth; };
  try {
    for (std::size_t i = first; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.size() < kTocEntryMinLength) continue;
      int level = TocEntryLevel(line) + base;
      if (level < 0) level = 0;
      if (level == 0) {
        parent = -1;
      } else if (level == previousLevel + 1) {
        parent = previousNode;
      } else if (level < previousLevel) {
        while (parent >= 0 && depthOf(parent) >= level) parent = build.nodes[static_cast<std::size_t>(parent)].parent;
      }
      previousLevel = level;
      TocNode node{ParseTocEntry(line), parent, parent < 0 ? 0 : depthOf(parent) + 1};
      build.nodes.push_back(std::move(node));
      previousNode = static_cast<int>(build.nodes.size()) - 1;
    }
  } catch (const EBookFormatError& e) {
    build.error = e.what();
  }
  return build;
}

std::string FormatTocEntry(const NoteNodeData& d, int level) {
  char numbers[8];
  std::snprintf(numbers, sizeof numbers, "%02d%02d", level % 100, d.Column21Number % 100);
  return fit(d.NoteId, 18) + numbers + fit(d.LockFlags, 8) + fit(d.Column31Text, 7) + fit(d.Column38Text, 14) +
         fit(d.Column52Text, 8) + fit(d.Column60Text, 18) + fit(d.IconKind, 2) + d.Title;
}

int TocImageIndex(const NoteNodeData& d, bool hasChildren, bool expanded, bool selected) {
  if (d.locked()) return 8;
  const char kind = d.IconKind.empty() ? ' ' : d.IconKind.front();
  switch (kind) {
    case '1': return hasChildren ? 13 : 7;
    case '2': return hasChildren ? 12 : 11;
    case '4': return hasChildren ? 14 : 10;
    default:
      if (hasChildren) return expanded ? 5 : 6;
      return selected ? 9 : 4;
  }
}

BookWindowSettings ParseSettingsLine(std::string_view line) {
  BookWindowSettings s;
  const std::string title = SplitField(line, kSettingsSeparator, 1);
  if (!title.empty()) s.title = title;
  const int list = ParseInt(SplitField(line, kSettingsSeparator, 2)).value_or(-99);
  if (list == 0) s.listWidth = 1;
  else if (list >= 1) s.listWidth = list;
  const int width = ParseInt(SplitField(line, kSettingsSeparator, 3)).value_or(-99);
  if (width > 100) s.windowWidth = width;
  return s;
}

}  // namespace brenquil
