#pragma once

// ReadingComforts: what a reader reaches for while reading, beside the book's own features:
// back and forward (Alt+Left, Alt+Right, the mouse's side buttons), the book read in order
// (Ctrl+Page Down, Ctrl+Page Up; Space and Shift+Space page on into the next note), zoom
// (Ctrl+Plus, Ctrl+Minus, Ctrl+0, Ctrl+wheel) and the list of shortcuts (F1).
#include <QObject>
#include <functional>

class QWidget;

namespace brenquil {

class BookSession;
class NoteHistory;
class NoteView;

class ReadingComforts : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinZoom = 50, kMaxZoom = 300;

  // The shortcuts act in `window`. `showShortcuts` shows a text in a small dialog.
  ReadingComforts(QWidget* window, BookSession& book, NoteView& notes, std::function<void(const QString&)> showShortcuts);
  ~ReadingComforts() override;

  NoteHistory& history() const { return *history_; }

  // ---- the book in order ----
  // Shows the next (or previous) entry of the table of contents, depth first, passing over
  // locked entries whose password was refused in this session; true when one was shown.
  bool stepEntry(bool forward);
  // Space: a page further; at the note's end, the next entry from its top. Shift+Space back,
  // into the previous entry at its end.
  void pageOn(bool forward);

  // ---- zoom ----
  int zoom() const { return zoom_; }
  // Sets the zoom of the note and the pop-up note, clamped to 50–300 %.
  void setZoom(int percent);
  void zoomStep(int direction);  // +1, -1, 0 back to 100 %

  // The shortcuts as the dialog shows them: one "keys<TAB>what" line each.
  static QString ShortcutList();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  BookSession& book_;
  NoteView& notes_;
  NoteHistory* history_;
  int zoom_ = 100;
};

}  // namespace brenquil
