// Links in notes, embedded controls, attachments and the pop-up note panel.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeView>

#include "app/Unitmain.h"
#include "ui/ansi_text.h"
#include "book/core/book_header.h"
#include "book/core/link_text.h"
#include "book/core/note_settings.h"
#include "book/core/private_folder.h"
#include "book/core/text_util.h"
#include "book/locked_branches.h"
#include "book/popup_widgets.h"
#include "book/toc_model.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "ui/wait_cursor.h"

namespace brenquil {

namespace {

// Reports a mouse release on an embedded control after the control has handled it, so a
// check box's own toggle is undone by what the note says.
class ControlReleaseFilter : public QObject {
 public:
  ControlReleaseFilter(QWidget* control, TBrenquilExeBook* window) : QObject(control), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* control = static_cast<QWidget*>(watched);
      const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
      QTimer::singleShot(0, window_, [w = window_, c = QPointer<QWidget>(control), button] {
        if (c) w->ControlMouseUp(c, button);
      });
    }
    return false;
  }

 private:
  TBrenquilExeBook* window_;
};

}  // namespace

void TBrenquilExeBook::TxtEditJump(int jumpId) {
  const int item = TxtEdit->GetJumpPointItemNo(jumpId);
  if (item < 0) return;
  FollowLink(TxtEdit->GetItemTag(item).toStdString());
}

void TBrenquilExeBook::TxtEditRVMouseUp(Qt::MouseButton button, int itemNo) {
  if (button != Qt::LeftButton || itemNo < 0 || itemNo >= TxtEdit->ItemCount()) return;
  if (TxtEdit->GetItemStyle(itemNo) == kStylePicture) FollowLink(TxtEdit->GetItemTag(itemNo).toStdString());
}

void TBrenquilExeBook::TxtEditControlAction(QWidget* control) {
  const QString kind = ControlClassName(control);
  if (kind != TButton::kClassName && kind != TCheckBox::kClassName) return;
  control->installEventFilter(new ControlReleaseFilter(control, this));
  control->setCursor(Qt::PointingHandCursor);
}

void TBrenquilExeBook::ControlMouseUp(QWidget* control, Qt::MouseButton button) {
  TxtEdit->SelectControl(control);
  if (button != Qt::LeftButton) return;
  if (ControlClassName(control) == TCheckBox::kClassName) {
    static_cast<TCheckBox*>(control)->setChecked(TagReadsAsYes(TxtEdit->GetCurrentTag().toStdString()));
  } else {
    FollowLink(TxtEdit->GetCurrentTag().toStdString());
  }
}

void TBrenquilExeBook::FollowLink(const std::string& linkText) {
  const ParsedLink link = ParseLinkText(linkText);
  switch (link.action) {
    case LinkAction::None: return;
    case LinkAction::Checkpoint: {
      const int checkpoint = TxtEdit->FindCheckpointByTag(QString::fromStdString(link.argument));
      scrollToCheckpoint(checkpoint, /*selectLine=*/false);  // a missing one is an error of the view
      return;
    }
    case LinkAction::Jump:
      JumpToTarget(link.jump.kind, link.jump.target, link.jump.location);
      return;
    case LinkAction::External: OpenExternalFile(QString::fromStdString(link.argument)); return;
    case LinkAction::Attachment: JumpToTarget("#F@", CurrentNoteId, link.argument); return;
    case LinkAction::Comment:
      ShowBalloonTip(QString::fromStdString(link.argument), QString::fromUtf8("[注释]:"));
      return;
    case LinkAction::Message: ShowTextMessage(QString::fromStdString(link.argument)); return;
  }
}

void TBrenquilExeBook::scrollToCheckpoint(int checkpoint, bool selectLine) {
  const int y = TxtEdit->GetCheckpointY(checkpoint);
  const int item = TxtEdit->GetCheckpointItemNo(checkpoint);
  TxtEdit->ScrollTo(y);
  TxtEdit->SetSelectionBounds(item, 0, item, 0);
  if (selectLine) TxtEdit->SelectCurrentLine();
}

void TBrenquilExeBook::JumpToTarget(const std::string& kind, const std::string& target, const std::string& location) {
  switch (ClassifyJumpKind(kind)) {
    case JumpKind::Nothing: return;
    case JumpKind::ExternalFile:
      if (!location.empty()) OpenExternalFile(QString::fromStdString(location));
      return;
    case JumpKind::Attachment: {
      QString path;
      {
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

  // A note jump: the first entry with that NoteId, in display order.
  const std::string noteId = ToAnsi(QString::fromStdString(target));
  int found = -1;
  for (int node = 0; node < tocModel_->nodeCount(); ++node) {
    if (tocModel_->nodeData(tocModel_->indexOfNode(node))->NoteId == noteId) {
      found = node;
      break;
    }
  }
  if (found < 0) return;
  const QModelIndex index = tocModel_->indexOfNode(found);
  if (!openBranchesAbove(index)) return;
  ListTree->selectionModel()->clearSelection();
  ListTree->setCurrentIndex(index);
  ListTree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
  if (index.parent().isValid() && !ListTree->isExpanded(index.parent())) return;
  ListTreeClick();

  const NoteLocation loc = ParseNoteLocation(location);
  if (loc.checkpoint) {
    for (int c = TxtEdit->GetFirstCheckpoint(); c >= 0; c = TxtEdit->GetNextCheckpoint(c)) {
      if (TxtEdit->GetCheckpointTag(c).toStdString() == *loc.checkpoint) {
        scrollToCheckpoint(c, /*selectLine=*/true);
        return;
      }
    }
    return;
  }
  if (loc.item < 0 || loc.item >= TxtEdit->ItemCount()) return;
  TxtEdit->SetSelectionBounds(loc.item, 0, loc.item, 0);
  TxtEdit->SelectCurrentLine();
  if (!loc.endItem) return;
  TxtEdit->SetSelectionBounds(loc.item, loc.startOffset, *loc.endItem, loc.endOffset);
}

// A link into a collapsed branch opens the branches above its entry, so that the entry's note
// can be shown. A locked entry on the way asks its password once, without showing its note (the
// linked note replaces it anyway); a refusal closes what was opened and leaves the tree, the
// selection and the note as they were.
bool TBrenquilExeBook::openBranchesAbove(const QModelIndex& node) {
  std::vector<QPersistentModelIndex> closed;
  for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
    if (!ListTree->isExpanded(p)) closed.insert(closed.begin(), p);
  std::vector<QPersistentModelIndex> opened;
  for (const QPersistentModelIndex& branch : closed) {
    bool refused = !branch.isValid();  // the tree changed while a password was asked
    if (!refused && branchGate_->isLockedBranch(branch)) {
      const NoteNodeData entry = *tocModel_->nodeData(branch);  // the tree may change while it is asked
      refused = !NoteUnlocked(entry);
    }
    if (refused) {
      for (auto it = opened.rbegin(); it != opened.rend(); ++it) ListTree->collapse(*it);
      return false;
    }
    branchGate_->openDecided(branch);
    opened.push_back(branch);
  }
  return true;
}

QString TBrenquilExeBook::attachmentFolder() const {
  return QString::fromStdString(
      EnsurePrivateFolder(QDir::tempPath().toStdString(), "brenquil-" + std::to_string(geteuid())));
}

QString TBrenquilExeBook::ExtractAttachment(const std::string& target, const QString& tempFolder,
                                           const std::string& memberName) {
  if (!CKuFN.Active() || target != CurrentNoteId) return {};
  // A member name can never lead outside the attachment folder.
  const std::string relative = ContainedRelativePath(memberName);
  if (relative.empty()) return {};
  TMemoryStream note;
  if (!openNoteArchive(CurrentNoteId, note)) return {};
  CKuFNTem.Password = NoteArchivePassword(CKuFNTem.GetFileComment());
  const QString path = tempFolder + "/" + FromAnsi(relative);
  CKuFNTem.BaseDir = tempFolder.toStdString();
  QFileInfo existing(path);
  if (existing.exists() || existing.isSymLink()) {
    if (QFile::remove(path)) QFile::remove(existing.path() + "/" + existing.completeBaseName() + ".SKL");
  }
  if (!QFileInfo(path).exists()) {
    try {
      CKuFNTem.ExtractFiles(memberName, kAllAttributes);
    } catch (const std::exception&) {
      CKuFNTem.CloseArchive();
      return {};
    }
  }
  CKuFNTem.CloseArchive();
  return path;
}

int TBrenquilExeBook::OpenExternalFile(const QString& path) {
  if (QString::fromStdString(std::string(Trim(path.toStdString()))).isEmpty()) return 0;
  int result = 0;
  {
    WaitCursor hourglass;
    const std::string ext = AsciiUpper(FileExtension(path.toStdString()));
    if (ext == ".ICO") result = services_.shell->viewPicture(path);
    else result = services_.shell->open(path);
  }
  if (result <= 32 && result != kShellFileNotFound) result = services_.shell->openWith(path);
  // A link that leads nowhere says so, as the shell itself does for a missing file.
  if (result == kShellFileNotFound)
    services_.dialogs->showError(QString("Cannot find \"%1\": no such file, folder or address").arg(path));
  return result;
}

void TBrenquilExeBook::ShowBalloonTip(const QString& text, const QString& title) {
  const QColor background = PanelMainBLT->palette().color(QPalette::Window);
  const QColor foreground = LabelCap->palette().color(QPalette::WindowText);
  new BalloonTip(TxtEdit->viewport(), title, text, background, foreground);
}

void TBrenquilExeBook::ButtonBLTFVClick() { PanelMainBLT->hide(); }

void TBrenquilExeBook::PanelMainBLTResize() {
  if (PanelMainBLT->isHidden()) return;
  AlignControls(PanelMainBLT);
  ButtonBLTFV->move(PanelMainBLT->width() - ButtonBLTFV->width() - 7, ButtonBLTFV->y());
  ButtonBLTFV->raise();
}

}  // namespace brenquil
