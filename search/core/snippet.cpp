#include "search/core/snippet.h"

#include <algorithm>
#include <vector>

namespace brenquil {
namespace {

constexpr std::size_t kContextChars = 12;  // shown before the first match
constexpr std::size_t kCandidates = 64;    // match starts tried as the window's anchor

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `n` characters back from pos; with stopAtLine, not crossing a line break.
std::size_t backChars(std::string_view text, std::size_t pos, std::size_t n, bool stopAtLine) {
  while (n > 0 && pos > 0) {
    std::size_t p = pos - 1;
    while (p > 0 && continuation(text[p])) --p;
    if (stopAtLine && (text[p] == '\n' || text[p] == '\r')) break;
    pos = p;
    --n;
  }
  return pos;
}

std::size_t countChars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += continuation(c) ? 0 : 1;
  return n;
}

std::size_t forwardChars(std::string_view text, std::size_t pos, std::size_t n) {
  while (n > 0 && pos < text.size()) {
    ++pos;
    while (pos < text.size() && continuation(text[pos])) ++pos;
    --n;
  }
  return pos;
}

// Overlapping matches (平方 and 方根 in 平方根) are marked once, as their union.
std::vector<MatchSpan> merged(std::vector<MatchSpan> spans) {
  std::vector<MatchSpan> out;
  for (const MatchSpan& s : spans) {
    if (!out.empty() && s.start < out.back().end) out.back().end = std::max(out.back().end, s.end);
    else out.push_back(s);
  }
  return out;
}

// Appends text with control characters as single spaces, no space doubled.
void appendLine(std::string& out, std::string_view text) {
  for (const char c : text) {
    const bool blank = static_cast<unsigned char>(c) <= 0x20;
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : c;
  }
}

}  // namespace

std::string MakeSnippet(TextMatcher& matcher, std::string_view text, const SnippetMarks& marks, std::size_t maxChars) {
  const std::vector<MatchSpan> spans = matcher.find(text);
  std::size_t start = 0;
  std::size_t best = 0;
  for (std::size_t i = 0; i < spans.size() && i < kCandidates; ++i) {
    const std::size_t from = backChars(text, spans[i].start, std::min(kContextChars, maxChars / 4), true);
    const std::size_t to = forwardChars(text, from, maxChars);
    std::vector<bool> seen(matcher.query().phrases.size(), false);
    std::size_t distinct = 0;
    for (std::size_t j = i; j < spans.size() && spans[j].start < to; ++j) {
      if (spans[j].end > to || seen[spans[j].phrase]) continue;
      seen[spans[j].phrase] = true;
      ++distinct;
    }
    if (distinct > best) best = distinct, start = from;
  }
  std::size_t end = forwardChars(text, start, maxChars);
  if (end == text.size()) {
    // The end of the text is in view: use the room left for what comes before.
    start = backChars(text, start, maxChars - countChars(text.substr(start)), false);
  }

  std::string out;
  if (start > 0) out += marks.ellipsis;
  std::size_t pos = start;
  for (const MatchSpan& s : merged(spans)) {
    if (s.start < start || s.end > end) continue;
    appendLine(out, text.substr(pos, s.start - pos));
    out += marks.start;
    appendLine(out, text.substr(s.start, s.end - s.start));
    out += marks.end;
    pos = s.end;
  }
  appendLine(out, text.substr(pos, end - pos));
  if (end < text.size()) out += marks.ellipsis;
  return out;
}

std::string NoteSnippet(TextMatcher& matcher, const NoteText& note, const SnippetMarks& marks, std::size_t maxChars) {
  for (const std::string* text : {&note.body, &note.popup, &note.title})
    if (!matcher.find(*text).empty()) return MakeSnippet(matcher, *text, marks, maxChars);
  return MakeSnippet(matcher, note.body, marks, maxChars);
}

}  // namespace brenquil
