/*
 * Matches member names against masks. MatchesMask first rewrites the mask and strips trailing
 * dots, then PatternMatch folds the case of both sides and walk matches the wildcards byte by
 * byte, recursing at each star.
 */
#include "archive/mask_match.h"

#include <string_view>

#include "archive/ansi_case.h"

namespace brenquil {
namespace {

// Name and pattern arrive folded (FoldAnsiCase), so bytes compare exactly.
bool walk(std::string_view n, std::string_view p) {
  for (;;) {
    if (p == "*") return true;
    if (n.empty()) return p.empty();
    if (p.empty()) return false;
    // A star tries every suffix of n, longest first; for example walk("ab","*b") fails at k=0 and
    // succeeds at k=1.
    if (p[0] == '*') {
      for (std::size_t k = 0; k < n.size(); ++k)
        if (walk(n.substr(k), p.substr(1))) return true;
      return false;
    }
    if (p[0] != '?' && p[0] != n[0]) return false;
    n.remove_prefix(1);
    p.remove_prefix(1);
  }
}

bool hasExtension(const std::string& name) {
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

bool PatternMatch(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*") return true;
  return walk(FoldAnsiCase(name), FoldAnsiCase(pattern));
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  std::string m = mask;
  // Only the first "*.*" becomes "*", so "a*.*" turns into "a*" and also matches names without a
  // dot.
  if (const auto at = m.find("*.*"); at != std::string::npos) m = m.substr(0, at) + "*" + m.substr(at + 3);
  std::string n = name;
  const bool trailingDot = !m.empty() && m.back() == '.';
  if (trailingDot) m.pop_back();
  if (!n.empty() && n.back() == '.') n.pop_back();
  if (!PatternMatch(n, m)) return false;
  // A trailing-dot mask rejects names with a dot after their last slash: "read*." matches "readme"
  // but not "readme.txt".
  return !trailingDot || !hasExtension(n);
}

}  // namespace brenquil
