// Links in notes and embedded controls: scrolling, note jumps, messages, comments.
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include "book/book_session.h"
#include "book/core/link_text.h"
#include "book/note_view.h"
#include "book/popup_widgets.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "ui/ansi_text.h"
#include "ui/vcl_controls.h"
#include "ui/wait_cursor.h"

namespace brenquil {

namespace {

// Reports a mouse release on an embedded control after the control has handled it, so a
// check box's own toggle is undone by what the note says.
class ControlReleaseFilter : public QObject {
 public:
  ControlReleaseFilter(QWidget* control, NoteView* view) : QObject(control), view_(view) {}
  // Returns false, so the control still handles the release itself. The report is queued with a
  // zero timer and runs after that handling. The timer's context is the view, so the call is
  // dropped if the view is gone. The QPointer skips it if the control is destroyed first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* control = static_cast<QWidget*>(watched);
      const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
      QTimer::singleShot(0, view_, [v = view_, c = QPointer<QWidget>(control), button] {
        if (c) v->ControlMouseUp(c, button);
      });
    }
    return false;
  }

 private:
  NoteView* view_;
};

}  // namespace

void NoteView::TxtEditJump(int jumpId) {
  // A negative item means the id has no jump point, and nothing happens. Otherwise the item's tag
  // is the link text.
  const int item = TxtEdit_->GetJumpPointItemNo(jumpId);
  if (item < 0) return;
  FollowLink(TxtEdit_->GetItemTag(item).toStdString());
}

void NoteView::TxtEditRVMouseUp(Qt::MouseButton button, int itemNo) {
  // Only a left release on an item in range counts. Of those, only pictures follow their tag;
  // other item styles are ignored here.
  if (button != Qt::LeftButton || itemNo < 0 || itemNo >= TxtEdit_->ItemCount()) return;
  if (TxtEdit_->GetItemStyle(itemNo) == kStylePicture) FollowLink(TxtEdit_->GetItemTag(itemNo).toStdString());
}

void NoteView::TxtEditControlAction(QWidget* control) {
  const QString kind = ControlClassName(control);
  // Only buttons and check boxes get the release filter and the hand cursor. The filter is
  // parented to the control, so it goes when the control does.
  if (kind != TButton::kClassName && kind != TCheckBox::kClassName) return;
  control->installEventFilter(new ControlReleaseFilter(control, this));
  control->setCursor(Qt::PointingHandCursor);
}

void NoteView::ControlMouseUp(QWidget* control, Qt::MouseButton button) {
  // Selecting the control first makes GetCurrentTag read its tag. This happens for any button, so
  // a right release still selects it.
  TxtEdit_->SelectControl(control);
  if (button != Qt::LeftButton) return;
  if (ControlClassName(control) == TCheckBox::kClassName) {
    // The box is set from its tag, not from its own toggle. A tag that reads as yes keeps it
    // checked whatever the click did.
    static_cast<TCheckBox*>(control)->setChecked(TagReadsAsYes(TxtEdit_->GetCurrentTag().toStdString()));
  } else {
    FollowLink(TxtEdit_->GetCurrentTag().toStdString());
  }
}

void NoteView::FollowLink(const std::string& linkText) {
  // Dispatches on the parsed action; None does nothing.
  const ParsedLink link = ParseLinkText(linkText);
  switch (link.action) {
    case LinkAction::None: return;
    case LinkAction::Checkpoint: {
      const int checkpoint = TxtEdit_->FindCheckpointByTag(QString::fromStdString(link.argument));
      // The scroll is bracketed by leavingPlace and locationReached, so listeners see the place
      // before and after the move.
      emit leavingPlace();
      scrollToCheckpoint(checkpoint, /*selectLine=*/false);  // a missing one is an error of the view
      emit locationReached();
      return;
    }
    case LinkAction::Jump:
      JumpToTarget(link.jump.kind, link.jump.target, link.jump.location);
      return;
    case LinkAction::External: OpenExternalFile(QString::fromStdString(link.argument)); return;
    // An attachment link is a jump of kind "#F@" into the current note, with the argument as the
    // member's location.
    case LinkAction::Attachment: JumpToTarget("#F@", CurrentNoteId_, link.argument); return;
    case LinkAction::Comment:
      ShowBalloonTip(QString::fromStdString(link.argument), tr("[注释]:"));
      return;
    case LinkAction::Message: window_.ShowTextMessage(QString::fromStdString(link.argument)); return;
  }
}

void NoteView::scrollToCheckpoint(int checkpoint, bool selectLine) {
  const int y = TxtEdit_->GetCheckpointY(checkpoint);
  const int item = TxtEdit_->GetCheckpointItemNo(checkpoint);
  // Scrolls to the checkpoint's y, then puts the caret at the start of its item.
  TxtEdit_->ScrollTo(y);
  TxtEdit_->SetSelectionBounds(item, 0, item, 0);
  if (selectLine) TxtEdit_->SelectCurrentLine();
}

bool NoteView::OpenEntry(const QModelIndex& entry) {
  if (!entry.isValid()) return false;
  // Each locked branch above the entry is put to NoteUnlocked. A refusal stops here, and the entry
  // is not clicked.
  if (!book_.openBranchesAbove(entry, [this](const NoteNodeData& locked) { return NoteUnlocked(locked); })) return false;
  return book_.clickEntry(entry);
}

void NoteView::JumpToTarget(const std::string& kind, const std::string& target, const std::string& location) {
  switch (ClassifyJumpKind(kind)) {
    case JumpKind::Nothing: return;
    case JumpKind::ExternalFile:
      if (!location.empty()) OpenExternalFile(QString::fromStdString(location));
      return;
    case JumpKind::Attachment: {
      QString path;
      {
        // The wait cursor lasts only for the extraction. processEvents lets it show before the
        // extraction blocks, and the file opens once the cursor is restored.
        WaitCursor hourglass;
        QCoreApplication::processEvents();
        // Link texts are Unicode in the view; member names are stored in the book's code page.
        path = ExtractAttachment(target, attachmentFolder(), ToAnsi(QString::fromStdString(location)));
      }
      OpenExternalFile(path);
      return;
    }
    case JumpKind::NoteJump: break;
  }

  // A note jump: the first entry with that NoteId, with the branches above it opened.
  const QModelIndex entry = book_.findEntry(ToAnsi(QString::fromStdString(target)));
  if (!entry.isValid()) return;
  OpenEntry(entry);
  if (book_.focusedEntry() && !location.empty()) {  // an entry in a closed branch is not gone to
    goToLocation(location);
    emit locationReached();
  }
}

// "M" and a checkpoint's tag, or "item|start|end item|end" to select.
void NoteView::goToLocation(const std::string& location) {
  const NoteLocation loc = ParseNoteLocation(location);
  // A checkpoint location is searched by tag in checkpoint order. The first match is used; no
  // match changes nothing.
  if (loc.checkpoint) {
    for (int c = TxtEdit_->GetFirstCheckpoint(); c >= 0; c = TxtEdit_->GetNextCheckpoint(c)) {
      if (TxtEdit_->GetCheckpointTag(c).toStdString() == *loc.checkpoint) {
        scrollToCheckpoint(c, /*selectLine=*/true);
        return;
      }
    }
    return;
  }
  // An item out of range is ignored.
  if (loc.item < 0 || loc.item >= TxtEdit_->ItemCount()) return;
  TxtEdit_->SetSelectionBounds(loc.item, 0, loc.item, 0);
  TxtEdit_->SelectCurrentLine();
  if (!loc.endItem) return;
  // With an end item, the whole-line selection above is replaced by the explicit range. For
  // example, item 3, start 2, end item 4, end 1 selects from offset 2 of item 3 to offset 1 of
  // item 4.
  TxtEdit_->SetSelectionBounds(loc.item, loc.startOffset, *loc.endItem, loc.endOffset);
}

void NoteView::ShowBalloonTip(const QString& text, const QString& title) {
  // The tip takes the panel's background and the caption label's text colour, so it matches the
  // window. No pointer to it is kept here.
  const QColor background = PanelMainBLT_->palette().color(QPalette::Window);
  const QColor foreground = LabelCap_->palette().color(QPalette::WindowText);
  new BalloonTip(TxtEdit_->viewport(), title, text, background, foreground);
}

}  // namespace brenquil
