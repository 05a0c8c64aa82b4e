#pragma once

// Marks every match of a query in a note view and steps through them (F3, Shift+F3): the
// matches as a tint behind the text, the current one selected and scrolled into view. Matching
// is the search's own (TextMatcher on the view's plain text), so what is marked is what was
// found.
#include <QColor>
#include <QTextCursor>
#include <vector>

#include "search/core/query.h"

class QTextEdit;

namespace brenquil {

class NoteHighlights {
 public:
  // Marks the matches of `query` in the views (the note, then its pop-up note, which may be
  // null); an empty query clears the marks. Returns the number of matches.
  int mark(const Query& query, QTextEdit* note, QTextEdit* popup, const QColor& tint);
  void clear();
  int count() const { return static_cast<int>(matches_.size()); }
  int current() const { return current_; }  // -1 before the first step
  // Goes to the next (or previous) match, wrapping around; false when there is none.
  bool step(bool forward);

 private:
  struct Match {
    QTextEdit* view;
    QTextCursor cursor;
  };
  void apply();

  std::vector<Match> matches_;
  QTextEdit* note_ = nullptr;
  QTextEdit* popup_ = nullptr;
  QColor tint_;
  int current_ = -1;
};

// The matches of `query` in a plain text, as [start, end) positions of its UTF-16 characters.
std::vector<std::pair<int, int>> MatchesInText(const QString& text, const Query& query);

}  // namespace brenquil
