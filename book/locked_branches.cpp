#include "book/locked_branches.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

#include "book/toc_model.h"

namespace brenquil {

namespace {

// The button of an entry lies in the indentation column just before its text, as the view
// draws it.
QRect ButtonRect(const QTreeView* tree, const QModelIndex& node) {
  const QRect text = tree->visualRect(node);
  if (text.isEmpty()) return {};
  const int indent = tree->indentation();
  const int left = tree->isRightToLeft() ? text.right() + 1 : text.left() - indent;
  return {left, text.top(), indent, text.height()};
}

}  // namespace

LockedBranchGate::LockedBranchGate(QTreeView* tree, TocModel* model, std::function<bool(const QModelIndex&)> decide)
    : QObject(tree), tree_(tree), model_(model), decide_(std::move(decide)) {
  tree_->installEventFilter(this);
  tree_->viewport()->installEventFilter(this);
  // A branch opened any other way (a key that opens a whole subtree, the view revealing an
  // entry) closes again before anything is drawn, without a question.
  connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& node) {
    if (node != decided_ && isLockedBranch(node)) tree_->collapse(node);
  });
}

bool LockedBranchGate::isLockedBranch(const QModelIndex& node) const {
  const NoteNodeData* data = model_->nodeData(node);
  return data && data->locked() && model_->hasChildren(node);
}

void LockedBranchGate::openDecided(const QModelIndex& node) {
  decided_ = node;
  tree_->expand(node);
  decided_ = QPersistentModelIndex();
}

QModelIndex LockedBranchGate::closedLockedBranch(const QModelIndex& node) const {
  return node.isValid() && isLockedBranch(node) && !tree_->isExpanded(node) ? node : QModelIndex();
}

QModelIndex LockedBranchGate::lockedButtonAt(QPoint pos) const {
  const QModelIndex node = closedLockedBranch(tree_->indexAt(pos));
  return node.isValid() && ButtonRect(tree_, node).contains(pos) ? node : QModelIndex();
}

bool LockedBranchGate::decideAndOpen(const QModelIndex& node) {
  if (deciding_.isValid()) return true;  // its question is open: one at a time
  const QPersistentModelIndex asked(node);
  deciding_ = asked;
  struct Done {
    QPersistentModelIndex& deciding;
    ~Done() { deciding = QPersistentModelIndex(); }
  } done{deciding_};
  if (decide_(asked) && asked.isValid()) openDecided(asked);
  return true;
}

bool LockedBranchGate::mouseEvent(QEvent* event) {
  const auto* press = static_cast<QMouseEvent*>(event);
  if (press->button() != Qt::LeftButton) return false;
  const QPoint pos = press->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const QModelIndex node = lockedButtonAt(pos);
      if (!node.isValid()) return false;
      pressed_ = node;
      return decideAndOpen(node);
    }
    case QEvent::MouseButtonRelease: {
      // Some styles toggle a branch when its button is released: the press settled it.
      if (!pressed_.isValid()) return false;
      const bool same = ButtonRect(tree_, pressed_).contains(pos);
      pressed_ = QPersistentModelIndex();
      return same;
    }
    case QEvent::MouseButtonDblClick: {
      if (lockedButtonAt(pos).isValid()) return true;  // the press of this double click settled it
      const QModelIndex node = closedLockedBranch(tree_->indexAt(pos));
      if (!node.isValid() || !tree_->expandsOnDoubleClick()) return false;
      return decideAndOpen(node);
    }
    default: return false;
  }
}

bool LockedBranchGate::keyEvent(QEvent* event) {
  const int key = static_cast<QKeyEvent*>(event)->key();
  const int intoBranch = tree_->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
  if (key != intoBranch && key != Qt::Key_Plus && key != Qt::Key_Asterisk) return false;
  const QModelIndex node = closedLockedBranch(tree_->currentIndex());
  if (!node.isValid()) return false;
  return decideAndOpen(node);
}

bool LockedBranchGate::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return watched == tree_->viewport() && mouseEvent(event);
    case QEvent::KeyPress: return watched == tree_ && keyEvent(event);
    default: return false;
  }
}

}  // namespace brenquil
