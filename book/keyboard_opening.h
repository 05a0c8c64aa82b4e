#pragma once

// The keyboard opens notes as the mouse does: moving through the tree with the arrow keys shows
// the note of the entry the keys stop on after a short pause (so that holding a key down does
// not open every note on the way), Enter shows it at once.
#include <QObject>
#include <QTimer>
#include <functional>

class QTreeView;

namespace brenquil {

class KeyboardNoteOpener : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPauseMs = 300;

  // `show` shows the note of the tree's current entry, as a click does.
  KeyboardNoteOpener(QTreeView* tree, std::function<void()> show);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeView* tree_;
  std::function<void()> show_;
  QTimer pause_;
  bool keyMoving_ = false;  // a key press is being handled: a move of the current entry is the keys'
};

}  // namespace brenquil
