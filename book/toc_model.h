#pragma once

// The table of contents as a Qt model over the entries of a book: one record per node,
// children by index, so that books with 100,000 entries stay quick to build and to show.
#include <QAbstractItemModel>
#include <QPixmap>
#include <array>
#include <functional>
#include <vector>

#include "book/core/toc.h"

namespace brenquil {

class TocModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  TocModel(QObject* parent, const std::array<QPixmap, 15>& imageList);

  void clear();
  void setNodes(std::vector<TocNode> nodes);
  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  // Every entry in display order, with its parent.
  const std::vector<TocNode>& nodes() const { return nodes_; }
  const NoteNodeData* nodeData(const QModelIndex& index) const;
  QModelIndex indexOfNode(int node) const;
  int nodeOf(const QModelIndex& index) const;  // -1 for the invisible root

  // The view's node states, for the pictures of expanded and selected nodes.
  std::function<bool(const QModelIndex&)> isExpanded;
  std::function<bool(const QModelIndex&)> isSelected;
  void refreshDecoration(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  // The tree beside the entries, which are kept as handed over: no second copy of them.
  struct Links {
    int row = 0;
    std::vector<int> children;
  };
  const std::vector<int>& childrenOf(int node) const {
    return node < 0 ? roots_ : links_[static_cast<std::size_t>(node)].children;
  }
  std::vector<TocNode> nodes_;
  std::vector<Links> links_;
  std::vector<int> roots_;
  const std::array<QPixmap, 15>& imageList_;
};

}  // namespace brenquil
