#include "search/note_highlights.h"

#include <QTextDocument>
#include <QTextEdit>

#include "search/core/text_matcher.h"

namespace brenquil {

std::vector<std::pair<int, int>> MatchesInText(const QString& text, const Query& query) {
  if (query.empty()) return {};
  // The matcher speaks UTF-8 byte offsets; keep the UTF-16 position of every byte.
  std::string utf8;
  std::vector<int> position;
  utf8.reserve(static_cast<std::size_t>(text.size()) * 3);
  position.reserve(static_cast<std::size_t>(text.size()) * 3 + 1);
  for (int i = 0; i < text.size();) {
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const QByteArray bytes = text.mid(i, pair ? 2 : 1).toUtf8();
    for (int b = 0; b < bytes.size(); ++b) position.push_back(i);
    utf8.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    i += pair ? 2 : 1;
  }
  position.push_back(static_cast<int>(text.size()));
  TextMatcher matcher(query);
  std::vector<std::pair<int, int>> out;
  for (const MatchSpan& span : matcher.find(utf8))
    out.emplace_back(position[span.start], position[span.end]);
  return out;
}

int NoteHighlights::mark(const Query& query, QTextEdit* note, QTextEdit* popup, const QColor& tint) {
  clear();
  note_ = note;
  popup_ = popup;
  tint_ = tint;
  for (QTextEdit* view : {note, popup}) {
    if (!view) continue;
    // toPlainText keeps one character per document position (paragraph ends become "\n").
    for (const auto& [start, end] : MatchesInText(view->document()->toPlainText(), query)) {
      QTextCursor c(view->document());
      c.setPosition(start);
      c.setPosition(end, QTextCursor::KeepAnchor);
      matches_.push_back({view, c});
    }
  }
  apply();
  return count();
}

void NoteHighlights::clear() {
  for (QTextEdit* view : {note_, popup_})
    if (view) view->setExtraSelections({});
  matches_.clear();
  current_ = -1;
}

bool NoteHighlights::step(bool forward) {
  if (matches_.empty()) return false;
  const int n = count();
  current_ = current_ < 0 ? (forward ? 0 : n - 1) : (current_ + (forward ? 1 : n - 1)) % n;
  apply();
  const Match& m = matches_[static_cast<std::size_t>(current_)];
  QTextCursor caret = m.cursor;
  caret.setPosition(m.cursor.selectionStart());
  m.view->setTextCursor(caret);
  m.view->ensureCursorVisible();
  return true;
}

void NoteHighlights::apply() {
  QList<QTextEdit::ExtraSelection> forNote, forPopup;
  // The current match in the colour every reader knows for it, whatever the scheme.
  const QColor strong(0xff, 0xa8, 0x3a);
  for (int i = 0; i < count(); ++i) {
    const Match& m = matches_[static_cast<std::size_t>(i)];
    QTextEdit::ExtraSelection s;
    s.cursor = m.cursor;
    s.format.setBackground(i == current_ ? strong : tint_);
    // Dark text on the marker, whatever colour the note's text has (light in the dark mode).
    s.format.setForeground(QColor(0x20, 0x20, 0x20));
    (m.view == note_ ? forNote : forPopup).append(s);
  }
  if (note_) note_->setExtraSelections(forNote);
  if (popup_) popup_->setExtraSelections(forPopup);
}

}  // namespace brenquil

