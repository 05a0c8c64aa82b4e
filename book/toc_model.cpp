#include "book/toc_model.h"

#include "book/core/code_page.h"

namespace brenquil {

TocModel::TocModel(QObject* parent, const std::array<QPixmap, 15>& imageList)
    : QAbstractItemModel(parent), imageList_(imageList) {}

void TocModel::clear() { setNodes({}); }

void TocModel::setNodes(std::vector<TocNode> entries) {
  beginResetModel();
  nodes_ = std::move(entries);
  links_.assign(nodes_.size(), {});
  roots_.clear();
  for (std::size_t self = 0; self < nodes_.size(); ++self) {
    const int parent = nodes_[self].parent;
    std::vector<int>& siblings = parent < 0 ? roots_ : links_[static_cast<std::size_t>(parent)].children;
    links_[self].row = static_cast<int>(siblings.size());
    siblings.push_back(static_cast<int>(self));
  }
  endResetModel();
}

const NoteNodeData* TocModel::nodeData(const QModelIndex& index) const {
  const int node = nodeOf(index);
  return node < 0 ? nullptr : &nodes_[static_cast<std::size_t>(node)].data;
}

int TocModel::nodeOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return -1;
  return static_cast<int>(index.internalId());
}

QModelIndex TocModel::indexOfNode(int node) const {
  if (node < 0 || node >= nodeCount()) return {};
  return createIndex(links_[static_cast<std::size_t>(node)].row, 0, static_cast<quintptr>(node));
}

void TocModel::refreshDecoration(const QModelIndex& index) {
  if (index.isValid()) emit dataChanged(index, index, {Qt::DecorationRole});
}

QModelIndex TocModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const auto& children = childrenOf(nodeOf(parent));
  if (row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex TocModel::parent(const QModelIndex& child) const {
  const int node = nodeOf(child);
  if (node < 0) return {};
  return indexOfNode(nodes_[static_cast<std::size_t>(node)].parent);
}

int TocModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(childrenOf(nodeOf(parent)).size());
}

int TocModel::columnCount(const QModelIndex&) const { return 1; }

bool TocModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TocModel::data(const QModelIndex& index, int role) const {
  const int node = nodeOf(index);
  if (node < 0) return {};
  const NoteNodeData& d = nodes_[static_cast<std::size_t>(node)].data;
  if (role == Qt::DisplayRole) {
    const auto utf8 = AnsiToUtf8(d.Title);
    return utf8 ? QString::fromUtf8(*utf8) : QString::fromLatin1(d.Title);
  }
  if (role == Qt::DecorationRole) {
    const bool children = !links_[static_cast<std::size_t>(node)].children.empty();
    const int image = TocImageIndex(d, children, isExpanded && isExpanded(index), isSelected && isSelected(index));
    return imageList_[static_cast<std::size_t>(image)];
  }
  return {};
}

}  // namespace brenquil
