#pragma once

// A locked entry's branch opens only after its password. The tree has no "before expanding"
// event, so the requests that would open a branch (a click on its button, a double click, the
// keys that expand) are caught and decided before the view lays the children out; the password
// box then shows over a closed branch, and a refusal leaves it closed.
#include <QObject>
#include <QPersistentModelIndex>
#include <functional>

class QTreeView;

namespace brenquil {

class TocModel;

class LockedBranchGate : public QObject {
  Q_OBJECT
 public:
  // `decide` is asked before a locked branch opens; true lets it open. Installs itself on the
  // tree and its viewport.
  LockedBranchGate(QTreeView* tree, TocModel* model, std::function<bool(const QModelIndex&)> decide);

  // A locked entry with children, whose branch needs its password to open.
  bool isLockedBranch(const QModelIndex& node) const;
  // Opens the branch of `node` without asking: its opening has been decided.
  void openDecided(const QModelIndex& node);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The closed locked branch whose button lies under `pos` (viewport coordinates), if any.
  QModelIndex lockedButtonAt(QPoint pos) const;
  QModelIndex closedLockedBranch(const QModelIndex& node) const;
  bool mouseEvent(QEvent* event);
  bool keyEvent(QEvent* event);
  // Opens the branch when `decide_` allows it; true: the request is settled here.
  bool decideAndOpen(const QModelIndex& node);

  QTreeView* tree_;
  TocModel* model_;
  std::function<bool(const QModelIndex&)> decide_;
  QPersistentModelIndex deciding_;  // while its question is open, further requests wait
  QPersistentModelIndex decided_;   // the branch being opened by openDecided
  QPersistentModelIndex pressed_;   // a button press settled here, whose release must not toggle it
};

}  // namespace brenquil
