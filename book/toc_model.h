#pragma once

// The table of contents as a Qt model over the index of a book's entries: the tree is known
// from the start, each entry's line is read when the view asks for it, and a record is made
// only for the entries whose record is asked for.
#include <QAbstractItemModel>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "book/core/toc.h"

namespace brenquil {

class TocModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  TocModel(QObject* parent, const std::array<QPixmap, 15>& imageList);

  void clear();
  void setToc(TocIndex toc);
  int nodeCount() const { return static_cast<int>(toc_.size()); }
  // Every entry in display order, with its parent and depth, read in place.
  const TocIndex& toc() const { return toc_; }
  TocEntry entry(int node) const { return toc_.entry(static_cast<std::size_t>(node)); }
  int parentOf(int node) const { return toc_.parent(static_cast<std::size_t>(node)); }
  // The entry's record, made at its first ask and kept until the book changes.
  const NoteNodeData* nodeData(const QModelIndex& index) const;
  QModelIndex indexOfNode(int node) const;
  int nodeOf(const QModelIndex& index) const;  // -1 for the invisible root

  // The view's node states, for the pictures of expanded and selected nodes.
  std::function<bool(const QModelIndex&)> isExpanded;
  std::function<bool(const QModelIndex&)> isSelected;
  void refreshDecoration(const QModelIndex& index);
  // Asked before an entry's title is shown (EntryVisibility); none shows every title.
  std::function<bool(int node)> titleShown;
  // New with every table set: what was worked out from the old one no longer holds.
  std::uint64_t generation() const { return generation_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  TocIndex toc_;
  std::uint64_t generation_ = 0;
  mutable std::unordered_map<int, NoteNodeData> records_;
  mutable std::vector<TocNode> allNodes_;  // node -> record; its elements never move
  const std::array<QPixmap, 15>& imageList_;
};

}  // namespace brenquil
