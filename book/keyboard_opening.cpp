#include "book/keyboard_opening.h"

#include <QKeyEvent>
#include <QTreeView>

#include "ui/handler_guard.h"

namespace brenquil {

KeyboardNoteOpener::KeyboardNoteOpener(QTreeView* tree, std::function<void()> show)
    : QObject(tree), tree_(tree), show_(std::move(show)) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, Guarded([this] { show_(); }));
  // Moves of the current entry made by anything but the keys (a click, a link, a search) show
  // their note themselves.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (keyMoving_) pause_.start();
  });
  tree_->installEventFilter(this);
}

bool KeyboardNoteOpener::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tree_ || event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    pause_.stop();
    RunGuarded(show_);
    return true;
  }
  // The tree handles the key after this filter; its move of the current entry happens then.
  keyMoving_ = true;
  QTimer::singleShot(0, this, [this] { keyMoving_ = false; });
  return false;
}

}  // namespace brenquil
