// The tree of a book: building it, its entries, and choosing one as a click does.
#include "book/book_session.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <span>

#include "book/keyboard_opening.h"
#include "book/locked_branches.h"
#include "book/toc_model.h"
#include "ui/ansi_text.h"
#include "ui/archive_component.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/vcl_controls.h"

namespace brenquil {

// Builds the tree inside listPanel over a TocModel that draws with imageList. The model reads
// expansion and selection back from the tree through two callbacks, and every change of either
// asks it to refresh the affected entries' pictures.
BookSession::BookSession(QWidget* listPanel, BookWindow& window, const std::array<QPixmap, 15>& imageList)
    : window_(window) {
  SetUpArchiveComponent(CKuFN_, "CKuFN");
  tree_ = new QTreeView(listPanel);
  tree_->setObjectName("ListTree");
  SetAlign(tree_, TAlign::alClient);
  tree_->setFont(SongFont(12));
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);  // keeps books with 100,000 entries fast
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setExpandsOnDoubleClick(true);
  tree_->setIconSize({16, 16});
  model_ = new TocModel(this, imageList);
  tree_->setModel(model_);

  // The pictures of expanded and selected entries follow the tree's states.
  model_->isExpanded = [tree = tree_](const QModelIndex& i) { return tree->isExpanded(i); };
  model_->isSelected = [tree = tree_](const QModelIndex& i) { return tree->selectionModel()->isSelected(i); };
  connect(tree_, &QTreeView::expanded, model_, &TocModel::refreshDecoration);
  connect(tree_, &QTreeView::collapsed, model_, &TocModel::refreshDecoration);
  // Both the newly selected and the deselected indexes are refreshed, so an entry's selected
  // picture goes back once the selection moves on.
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, model_,
          [model = model_](const QItemSelection& on, const QItemSelection& off) {
            for (const QModelIndex& i : on.indexes()) model->refreshDecoration(i);
            for (const QModelIndex& i : off.indexes()) model->refreshDecoration(i);
          });
  // Clicks show notes; a locked entry shows its note before it may expand.
  connect(tree_, &QTreeView::clicked, this, Guarded([this] { window_.ListTreeClick(); }));
  // Every expansion passes through the gate, which consults ListTreeExpanding, so a locked entry
  // opens only after its note is shown.
  branchGate_ = new LockedBranchGate(tree_, model_, [this](const QModelIndex& i) { return ListTreeExpanding(i); });
  new KeyboardNoteOpener(tree_, [this] { window_.ListTreeClick(); });
}

BookSession::~BookSession() { closeBook(); }

// The serial rises even when no book was open, so anything kept under the last serial is dropped.
// The archive is closed before its stream is freed because it reads from that stream. bookClosed
// is emitted only when an archive was active.
void BookSession::closeBook() {
  ++bookSerial_;
  const bool wasOpen = CKuFN_.Active();
  if (wasOpen) CKuFN_.CloseArchive();
  BookStream_.reset();
  reopen_ = nullptr;
  if (wasOpen) emit bookClosed();
}

bool BookSession::hasMember(const std::string& name) {
  return CKuFN_.Active() && CKuFN_.HasMember(name);
}

void BookSession::ExtractToStream(const std::string& member, TStream& out) { CKuFN_.ExtractToStream(member, out); }

// Non-entries and unlocked entries expand freely. A locked one is made current first, because
// ListTreeClick shows the focused entry's note, and the expansion goes ahead only when that note
// was shown.
bool BookSession::ListTreeExpanding(const QModelIndex& node) {
  const NoteNodeData* entry = model_->nodeData(node);
  if (!entry || !entry->locked()) return true;
  tree_->setCurrentIndex(node);
  return window_.ListTreeClick();
}

const NoteNodeData* BookSession::focusedEntry() const {
  const QModelIndex node = tree_->currentIndex();
  const QModelIndex parent = node.parent();
  // Only the direct parent is checked: an entry whose parent is collapsed counts as hidden.
  if (parent.isValid() && !tree_->isExpanded(parent)) return nullptr;
  return model_->nodeData(node);
}

QModelIndex BookSession::findEntry(const std::string& noteId) const {
  // This is a linear scan over node numbers, so the cost grows with the book, and the first match
  // wins when a NoteId repeats.
  for (int node = 0; node < model_->nodeCount(); ++node)
    if (model_->entry(node).noteId() == noteId) return model_->indexOfNode(node);
  return {};
}

QModelIndex BookSession::findTitlePath(const QString& path, const std::function<bool(std::size_t node)>& titleShown,
                                       const std::function<bool(const NoteNodeData&)>& unlocked) const {
  // Empty parts are dropped, so "/A//B/" is looked up as A, then B, and a path made only of
  // slashes finds nothing.
  const QStringList parts = path.split('/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  QModelIndex parent;
  for (const QString& part : parts) {
    const int above = model_->nodeOf(parent);
    // At the top level the root maps to a negative node with no children, so no password is asked
    // there. Below it, a branch counts as locked when its first child's title is not shown.
    const auto inside = above < 0 ? std::span<const std::int32_t>() : model_->toc().children(above);
    if (!inside.empty() && !titleShown(static_cast<std::size_t>(inside.front()))) {
      // This is a copy, because the tree may change while the password is asked.
      const NoteNodeData locked = *model_->nodeData(parent);
      if (!unlocked(locked)) return {};
    }
    QModelIndex found;
    // Rows are scanned in order, and the first title equal after trimming both sides wins: with
    // two siblings named "B", the upper one is taken.
    for (int row = 0; row < model_->rowCount(parent) && !found.isValid(); ++row) {
      const QModelIndex child = model_->index(row, 0, parent);
      const std::string title(model_->entry(model_->nodeOf(child)).title());
      if (FromAnsi(title).trimmed() == part.trimmed()) found = child;
    }
    if (!found.isValid()) return {};
    parent = found;
  }
  return parent;
}

// A locked entry on the way is asked once, without showing its note (the linked note replaces
// it anyway).
bool BookSession::openBranchesAbove(const QModelIndex& entry,
                                    const std::function<bool(const NoteNodeData&)>& unlocked) {
  // Ancestors are met bottom-up but inserted at the front, so the list runs from the top-level
  // branch down. Persistent indexes follow rows that move while a password is asked.
  std::vector<QPersistentModelIndex> closed;
  for (QModelIndex p = entry.parent(); p.isValid(); p = p.parent())
    if (!tree_->isExpanded(p)) closed.insert(closed.begin(), p);
  std::vector<QPersistentModelIndex> opened;
  for (const QPersistentModelIndex& branch : closed) {
    bool refused = !branch.isValid();  // the tree changed while a password was asked
    if (!refused && branchGate_->isLockedBranch(branch)) {
      const NoteNodeData asked = *model_->nodeData(branch);  // the tree may change while it is asked
      refused = !unlocked(asked);
    }
    if (refused) {
      // Branches are collapsed in reverse order, inner ones first, so the tree ends as it began.
      for (auto it = opened.rbegin(); it != opened.rend(); ++it) tree_->collapse(*it);
      return false;
    }
    // openDecided opens the branch without the gate asking for its note again.
    branchGate_->openDecided(branch);
    opened.push_back(branch);
  }
  return true;
}

void BookSession::openUnlockedBranch(const QModelIndex& node) { branchGate_->openDecided(node); }

bool BookSession::clickEntry(const QModelIndex& entry) {
  // The selection is cleared and the entry made current before ClearAndSelect, so only this row is
  // selected when ListTreeClick reads the focused entry.
  tree_->selectionModel()->clearSelection();
  tree_->setCurrentIndex(entry);
  tree_->selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
  return window_.ListTreeClick();
}

void BookSession::setListBackground(const QImage& picture) {
  listPicture_ = picture;
  applyListLook();
}

void BookSession::setDarkList(bool on) {
  darkList_ = on;
  applyListLook();
}

void BookSession::applyListLook() {
  // Dark: the reading mode's own greys; the scheme's picture returns with the light.
  const QPalette normal = tree_->parentWidget()->palette();
  QPalette text = tree_->palette();
  text.setColor(QPalette::Text, darkList_ ? QColor(0xd4, 0xd4, 0xd4) : normal.color(QPalette::Text));
  // The branch arrows are drawn in the window-text colour: light with the text in the dark.
  text.setColor(QPalette::WindowText, darkList_ ? QColor(0xd4, 0xd4, 0xd4) : normal.color(QPalette::WindowText));
  tree_->setPalette(text);
  // The viewport paints the rows' background, so its palette carries the Base brush and the same
  // Text colour as the tree.
  QPalette p = tree_->viewport()->palette();
  p.setColor(QPalette::Text, text.color(QPalette::Text));
  if (darkList_) p.setBrush(QPalette::Base, QColor(0x25, 0x26, 0x28));
  else p.setBrush(QPalette::Base, listPicture_.isNull() ? QBrush(normal.color(QPalette::Base)) : QBrush(listPicture_));
  tree_->viewport()->setPalette(p);
  tree_->viewport()->update();
}

}  // namespace brenquil
