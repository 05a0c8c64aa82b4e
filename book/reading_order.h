#pragma once

// ReadingOrder: the book read from entry to entry, as the table of contents lists them (depth
// first), beside the tree's own walking in BookSession: Ctrl+Page Down and Ctrl+Page Up show the
// next and previous entry; Space and Shift+Space page through the note, on into the next entry
// from its top or back into the previous one at its end. Entries behind a password refused in
// this run are passed over without asking again. Its keys are registered by the window from
// reading/shortcuts.h; Space is read from the note and the outline themselves.
#include <QObject>

namespace brenquil {

class BookSession;
class NoteView;

class ReadingOrder : public QObject {
  Q_OBJECT
 public:
  ReadingOrder(BookSession& book, NoteView& notes);
  ~ReadingOrder() override;

  // Shows the next (or previous) entry; true when one was shown.
  bool stepEntry(bool forward);
  // Space: a page further; at the note's end, the next entry from its top. Shift+Space back,
  // into the previous entry at its end.
  void pageOn(bool forward);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BookSession& book_;
  NoteView& notes_;
};

}  // namespace brenquil
