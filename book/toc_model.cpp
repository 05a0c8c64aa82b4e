/*
 * Presents a TocIndex as a one-column Qt tree model in which each index's internal id is its node
 * number. Rows and parents come from toc_. A node's record is built on first request and cached
 * until the next setToc. Each setToc resets the model and raises generation_, so a cache built
 * from an earlier table can tell it is out of date. The optional titleShown, isExpanded and
 * isSelected hooks decide which titles are blanked and which icon each entry gets.
 */
#include "book/toc_model.h"

#include "base/code_page.h"

namespace brenquil {

// Keeps its own copy of the 15 pictures; TocImageIndex picks among them.
TocModel::TocModel(QObject* parent, const std::array<QPixmap, 15>& imageList)
    : QAbstractItemModel(parent), imageList_(imageList) {}

void TocModel::clear() { setToc({}); }

// The reset makes attached views drop their indexes. The cached records belong to the old table,
// so they are cleared, and generation_ tells other caches that the table changed.
void TocModel::setToc(TocIndex toc) {
  beginResetModel();
  toc_ = std::move(toc);
  ++generation_;
  records_.clear();
  endResetModel();
}


// A record is built from toc_ the first time it is asked for and kept in records_. An invalid
// index gives nullptr.
const NoteNodeData* TocModel::nodeData(const QModelIndex& index) const {
  const int node = nodeOf(index);
  if (node < 0) return nullptr;
  auto found = records_.find(node);
  if (found == records_.end()) found = records_.emplace(node, toc_.record(static_cast<std::size_t>(node))).first;
  return &found->second;
}

// -1 stands for the root, both for an invalid index and for one from another model; index() and
// rowCount() pass it to toc_.children to get the top-level entries.
int TocModel::nodeOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return -1;
  return static_cast<int>(index.internalId());
}

// An out-of-range node, including the parentOf of a top-level entry if that is -1, gives the
// invalid index that Qt reads as the root.
QModelIndex TocModel::indexOfNode(int node) const {
  if (node < 0 || node >= nodeCount()) return {};
  return createIndex(toc_.row(static_cast<std::size_t>(node)), 0, static_cast<quintptr>(node));
}

// Only the icon is refreshed, for example after the entry is expanded or selected.
void TocModel::refreshDecoration(const QModelIndex& index) {
  if (index.isValid()) emit dataChanged(index, index, {Qt::DecorationRole});
}

// The child's row within its parent comes from toc_.children, and the child's node number becomes
// its internal id.
QModelIndex TocModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const auto children = toc_.children(nodeOf(parent));
  if (row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex TocModel::parent(const QModelIndex& child) const {
  const int node = nodeOf(child);
  if (node < 0) return {};
  return indexOfNode(parentOf(node));
}

// Following the Qt convention, only column 0 has children.
int TocModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(toc_.children(nodeOf(parent)).size());
}

int TocModel::columnCount(const QModelIndex&) const { return 1; }

bool TocModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

// When titleShown refuses a node, its title is blank. A title that does not convert from ANSI to
// UTF-8 is read as Latin-1 bytes, so something still shows.
QVariant TocModel::data(const QModelIndex& index, int role) const {
  const int node = nodeOf(index);
  if (node < 0) return {};
  const TocEntry e = entry(node);
  if (role == Qt::DisplayRole) {
    if (titleShown && !titleShown(node)) return QString();
    const std::string_view title = e.title();
    const auto utf8 = AnsiToUtf8(title);
    return utf8 ? QString::fromUtf8(*utf8) : QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
  }
  if (role == Qt::DecorationRole) {
    // A hook that is not set counts as false, so the entry gets the collapsed, unselected icon.
    const bool children = !toc_.children(node).empty();
    const int image = TocImageIndex(e, children, isExpanded && isExpanded(index), isSelected && isSelected(index));
    return imageList_[static_cast<std::size_t>(image)];
  }
  return {};
}

}  // namespace brenquil
