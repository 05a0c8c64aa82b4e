/*
 * Filters the table-of-contents tree by title as the user types. A printable key typed in the tree
 * opens the field with that text; each change in the field restarts a single-shot timer, and its
 * timeout runs applyNow, which restores the tree, matches the titles, hides every row that is
 * neither a match nor an ancestor of one, and opens those ancestors. The rows it hid and the
 * branches it opened are kept as persistent indices so restoreTree can undo exactly them. close
 * undoes them and hides the field, while reset forgets them without touching the tree.
 */
#include "search/tree_filter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>

#include "book/book_session.h"
#include "book/note_view.h"
#include "base/code_page.h"
#include "book/toc_model.h"
#include "search/core/title_search.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/vcl_controls.h"

namespace brenquil {

namespace {
constexpr int kTypingPauseMs = 150;

// Keys the tree keeps for itself: opening and closing branches, and selecting.
bool TreeOwnsText(const QString& text) {
  // An empty text, as a bare modifier or arrow key gives, and non-printing characters also stay
  // with the tree.
  return text.isEmpty() || text == " " || text == "+" || text == "-" || text == "*" || text == "/" ||
         !text.front().isPrint();
}
}  // namespace

TreeFilter::TreeFilter(QWidget* listPanel, BookSession& book, const NoteView& notes)
    : QObject(listPanel), listPanel_(listPanel), book_(book), notes_(notes) {
  field_ = new QLineEdit(listPanel);
  field_->setObjectName("TreeFilter");
  field_->setPlaceholderText(tr("筛选目录"));
  field_->setClearButtonEnabled(true);
  field_->setFont(SongFont(12));
  field_->resize(listPanel->width(), 26);
  SetAlign(field_, TAlign::alTop);
  field_->hide();
  // One filter object watches both the field and the tree.
  field_->installEventFilter(this);
  book_.ListTree()->installEventFilter(this);

  pause_.setSingleShot(true);
  pause_.setInterval(kTypingPauseMs);
  connect(&pause_, &QTimer::timeout, this, Guarded([this] { applyNow(); }));
  // Each change restarts the pause, so only the pause after the last key applies the filter.
  connect(field_, &QLineEdit::textChanged, this, [this] { pause_.start(); });
}

void TreeFilter::open(const QString& text) {
  if (!book_.isOpen()) return;
  if (field_->isHidden()) {
    field_->show();
    AlignControls(listPanel_);
  }
  field_->setFocus();
  // An empty text selects what the field holds, so the next keys replace the last filter.
  if (text.isEmpty()) field_->selectAll();
  else field_->insert(text);  // typing in the tree goes on where the field stands
}

void TreeFilter::close() {
  pause_.stop();
  // With signals blocked, clearing the field does not start the timer and apply an empty filter
  // after the restore.
  field_->blockSignals(true);
  field_->clear();
  field_->blockSignals(false);
  restoreTree();
  if (!field_->isHidden()) {
    field_->hide();
    AlignControls(listPanel_);
  }
  book_.ListTree()->setFocus();
}

// Unlike close, nothing is unhidden or collapsed, and the cached titles are dropped so the next
// filter rebuilds them.
void TreeFilter::reset() {
  pause_.stop();
  hidden_.clear();
  expanded_.clear();
  matches_.clear();
  titles_.clear();
  field_->blockSignals(true);
  field_->clear();
  field_->blockSignals(false);
  if (!field_->isHidden()) {
    field_->hide();
    AlignControls(listPanel_);
  }
}

void TreeFilter::restoreTree() {
  QTreeView* tree = book_.ListTree();
  // Persistent indices follow moved rows; a row that no longer exists is skipped.
  for (const QPersistentModelIndex& row : hidden_)
    if (row.isValid()) tree->setRowHidden(row.row(), row.parent(), false);
  // Branches the filter opened close again, the innermost first.
  for (auto it = expanded_.rbegin(); it != expanded_.rend(); ++it)
    if (it->isValid()) tree->collapse(*it);
  hidden_.clear();
  expanded_.clear();
  matches_.clear();
  // Once every row shows again, the current entry is scrolled back into view.
  if (tree->currentIndex().isValid()) tree->scrollTo(tree->currentIndex());
}

void TreeFilter::applyNow() {
  pause_.stop();
  // Each run starts from the whole tree, so a shorter query shows rows again.
  restoreTree();
  const Query query = ParseQuery(field_->text().toStdString(), {.prefixLastWord = true});
  if (query.empty()) return;

  TocModel* model = book_.tocModel();
  const TocIndex& nodes = model->toc();
  // Titles are converted to UTF-8 once and kept while the entry count stays the same; a title that
  // fails to convert keeps its raw bytes.
  if (titles_.size() != nodes.size()) {
    titles_.clear();
    titles_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const TocEntry entry = nodes.entry(i);
      titles_.push_back(AnsiToUtf8(entry.title()).value_or(std::string(entry.title())));
    }
  }
  QTreeView* tree = book_.ListTree();
  const std::shared_ptr<const EntryVisibility> visibility = notes_.visibility();
  std::vector<int> parents(nodes.size(), -1);
  for (std::size_t i = 0; i < nodes.size(); ++i) parents[i] = nodes.parent(i);
  std::vector<std::size_t> matches;
  for (const std::size_t m : MatchTitles(titles_, query))
    if (visibility->titleShown(m)) matches.push_back(m);
  const std::vector<bool> shown = WithAncestors(parents, matches);

  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const QModelIndex index = model->indexOfNode(static_cast<int>(i));
    if (!shown[i]) {
      tree->setRowHidden(index.row(), index.parent(), true);
      // Only rows this run hides are recorded, so restoreTree unhides no others.
      hidden_.emplace_back(index);
    }
  }
  // The ancestors of matches open, outermost first. A locked one among them was unlocked in
  // this run (its children's titles show), so it opens without asking again.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Parents come before their children, so the outer branches open first.
    if (!shown[i] || !model->hasChildren(model->indexOfNode(static_cast<int>(i)))) continue;
    const QModelIndex index = model->indexOfNode(static_cast<int>(i));
    // A branch already open is not recorded, so restoreTree leaves it open.
    if (tree->isExpanded(index)) continue;
    const TocEntry entry = nodes.entry(i);
    if (!entry.locked()) tree->expand(index);
    else if (visibility->unlocked(entry.noteId())) book_.openUnlockedBranch(index);
    else continue;
    expanded_.emplace_back(index);
  }
  matches_.assign(matches.begin(), matches.end());
  if (!matches_.empty()) tree->scrollTo(model->indexOfNode(matches_.front()));
}

void TreeFilter::chooseFirstMatch() {
  // Enter during the pause first applies the text just typed, so the first match is of that text.
  if (pause_.isActive()) applyNow();
  if (matches_.empty()) return;
  book_.clickEntry(book_.tocModel()->indexOfNode(matches_.front()));
}

bool TreeFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == book_.ListTree()) {
    // Typing a title in the tree starts the filter with what was typed.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (TreeOwnsText(key->text())) return false;
    open(key->text());
    // Consuming the key keeps the tree from acting on it as well.
    return true;
  }
  if (watched == field_) {
    switch (key->key()) {
      case Qt::Key_Escape: close(); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: RunGuarded([this] { chooseFirstMatch(); }); return true;
      case Qt::Key_Down:
        // Down applies any pending text and hands focus to the tree to move among the matches.
        if (pause_.isActive()) applyNow();
        book_.ListTree()->setFocus();
        return true;
      default: return false;
    }
  }
  return false;
}

}  // namespace brenquil
