/*
 * Builds one context menu shared by the note view and the outline, opened from either widget's
 * custom context-menu request. Its actions call into the history, look, place and export objects
 * passed in Parts, and update sets their enabled and checked state just before each popup. An
 * event filter on both viewports decides which right presses reach the widgets, so the click that
 * opens the menu leaves the outline's current entry and the note's selection as they were.
 */
#include "reading/reading_menu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTreeView>

#include "book/book_session.h"
#include "book/note_view.h"
#include "reading/note_history.h"
#include "reading/note_export.h"
#include "reading/reading_place.h"
#include "reading/shortcuts.h"
#include "reading/view_look.h"
#include "richview/rich_view_edit.h"
#include "ui/handler_guard.h"

namespace brenquil {

ReadingMenu::ReadingMenu(QWidget* window, NoteView& notes, BookSession& book, FindText findText, Parts parts)
    : QObject(window), note_(notes.TxtEdit()), outline_(book.ListTree()), findText_(std::move(findText)),
      parts_(parts) {
  menu_ = new QMenu(window);
  menu_->setObjectName("ReadingContextMenu");
  // Each action is guarded and named, and every one calls into a part or the note view when
  // chosen.
  const auto item = [this](const char* name, const QString& caption, auto handler) {
    QAction* action = menu_->addAction(caption, this, Guarded(handler));
    action->setObjectName(name);
    return action;
  };
  // The Ctrl+C shown is written into the caption, not taken from the registered shortcuts.
  copy_ = item("ReadCopy", tr("复制\tCtrl+C"), [this] { note_->copy(); });
  // Searches the whole book for the selected text through the window's search.
  find_ = item("ReadFindSelection", tr("在全书中查找选中的文字"),
               [this] { findText_(note_->textCursor().selectedText()); });
  menu_->addSeparator();
  bookmark_ = item("ReadBookmark", WithShortcut(tr("加入书签"), KeyCommand::Bookmark), [this] { parts_.place.addBookmark(); });
  exportNote_ = item("ReadExportPdf", tr("导出为 PDF…"), [this] { parts_.paper.exportPdf(false); });
  exportBranch_ = item("ReadExportBranchPdf", tr("导出本篇及下级为 PDF…"), [this] { parts_.paper.exportPdf(true); });
  menu_->addSeparator();
  zoomIn_ = item("ReadZoomIn", WithShortcut(tr("放大"), KeyCommand::ZoomIn), [this] { parts_.look.zoomStep(1); });
  zoomOut_ = item("ReadZoomOut", WithShortcut(tr("缩小"), KeyCommand::ZoomOut), [this] { parts_.look.zoomStep(-1); });
  zoomReset_ = item("ReadZoomReset", WithShortcut(tr("原大"), KeyCommand::ZoomReset), [this] { parts_.look.zoomStep(0); });
  dark_ = item("ReadDark", WithShortcut(tr("夜间阅读"), KeyCommand::Dark), [this] { parts_.look.setDark(!parts_.look.dark()); });
  // Its check mark is set from the look in update each time the menu opens.
  dark_->setCheckable(true);
  menu_->addSeparator();
  back_ = item("ReadBack", WithShortcut(tr("后退"), KeyCommand::Back), [this] { parts_.history.back(); });
  forward_ = item("ReadForward", WithShortcut(tr("前进"), KeyCommand::Forward), [this] { parts_.history.forward(); });

  // The note's menu comes from its own context-menu request; a right press on the selection
  // keeps it, so Copy and Find act on it (elsewhere the press clears it, as always).
  note_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(note_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup(note_->viewport()->mapToGlobal(at)); });
  note_->viewport()->installEventFilter(this);
  outline_->setContextMenuPolicy(Qt::CustomContextMenu);
  outline_->viewport()->installEventFilter(this);
  connect(outline_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup(outline_->viewport()->mapToGlobal(at)); });
}

void ReadingMenu::update() {
  const bool selection = note_->textCursor().hasSelection();
  // An entry counts only when the outline has a valid current index and a model with rows.
  const bool entry = outline_->currentIndex().isValid() && outline_->model() && outline_->model()->rowCount() > 0;
  copy_->setEnabled(selection);
  find_->setEnabled(selection);
  bookmark_->setEnabled(entry);
  exportNote_->setEnabled(entry);
  exportBranch_->setEnabled(entry);
  // Zoom in and out are disabled at the look's limits, reset at 100 %.
  zoomIn_->setEnabled(parts_.look.zoom() < ViewLook::kMaxZoom);
  zoomOut_->setEnabled(parts_.look.zoom() > ViewLook::kMinZoom);
  zoomReset_->setEnabled(parts_.look.zoom() != 100);
  dark_->setChecked(parts_.look.dark());
  back_->setEnabled(parts_.history.canGoBack());
  forward_->setEnabled(parts_.history.canGoForward());
}

// update runs before every popup, so the items match the state at the moment of the click.
void ReadingMenu::popup(const QPoint& global) {
  update();
  menu_->popup(global);
}

bool ReadingMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  auto* press = static_cast<QMouseEvent*>(event);
  if (press->button() != Qt::RightButton) return false;
  // The menu acts on the entry shown: a right press leaves the outline's current entry alone.
  if (watched == outline_->viewport()) return true;
  if (watched != note_->viewport()) return false;
  const QTextCursor selection = note_->textCursor();
  if (!selection.hasSelection()) return false;
  // Press inside the selection: swallowed, so the text edit keeps the selection for Copy and Find.
  // selectionEnd is exclusive: for a selection 5 to 9, a press at 9 passes through and clears it.
  const int at = note_->cursorForPosition(press->position().toPoint()).position();
  return at >= selection.selectionStart() && at < selection.selectionEnd();
}

}  // namespace brenquil
