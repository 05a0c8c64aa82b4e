#pragma once

// TBrenquilExeBook: the one window of the reader. Its handlers keep the names of the controls
// and events they belong to; each is defined in the folder of its concern:
//   app/Unitmain.cpp         start-up, command line, dropped files, shutdown
//   app/window_layout.cpp    building the controls and the menu
//   book/book_opening.cpp    opening books and note libraries, the tree
//   book/note_display.cpp    showing notes
//   book/links.cpp           links, pop-up notes, attachments
// The frame and its look are the SkinFrame's (skin/).
#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui/services.h"
#include "ui/vcl_controls.h"
#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/toc.h"
#include "skin/skin_frame.h"

class QSplitter;
class QTreeView;
class QModelIndex;

namespace brenquil {

class RichViewEdit;
class TocModel;
class LockedBranchGate;
struct NoteNodeData;

class TBrenquilExeBook : public QWidget, private SkinWindow {
  Q_OBJECT

 public:
  TBrenquilExeBook(const Services& services, const StartupInfo& startup, QWidget* parent = nullptr);
  ~TBrenquilExeBook() override;

  // ---- controls, by their names in the window layout ----
  TPanel *PanelMain = nullptr, *PanelList = nullptr, *PanelTxt = nullptr, *PanelMainBLT = nullptr;
  TSpeedButton* ButtonBLTFV = nullptr;
  TLabel* LabelCap = nullptr;
  QSplitter* Splitter1 = nullptr;
  QTreeView* ListTree = nullptr;
  RichViewEdit *TxtEdit = nullptr, *TxtEditBLT = nullptr;
  const std::array<QPixmap, 15> ImageList1;

  TArchiver CKuFN;     // the book archive
  TArchiver CKuFNTem;  // note archives

  // ---- fields ----
  std::unique_ptr<TStream> BookStream;  // the current book; the archive reads from it
  std::string CurrentNoteId;
  bool NoteLoading = false;
  bool NoteRefused = false;
  bool bookMode() const { return bookMode_; }
  QString applicationTitle() const override { return applicationTitle_; }
  SkinFrame& skin() const { return *skin_; }
  TocModel* tocModel() const { return tocModel_; }

  // ---- start-up and shutdown ----
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void BrenquilBookClick() override;
  // Opens what is dropped: the first ".bbg" or ".fce" file ends the examination.
  void DropFiles(const QStringList& paths);
  // Window size through FormCanResize, as the framework's Width and Height do.
  void setFormWidth(int width);
  void setFormHeight(int height);
  void setApplicationTitle(const QString& title);
  // The width of PanelList, the tree's side of Splitter1.
  int listWidth() const;
  void setListWidth(int width);

  // ---- books and the tree ----
  void OPBBGClick();
  void OpenLibraryFile(const QString& path);
  void LoadBook();
  QString AskPassword(const QString& prompt, const QString& defaultText);
  void ShowTextMessage(const QString& text);
  void ListTreeClick();
  bool ListTreeExpanding(const QModelIndex& node);

  // ---- notes ----
  void ShowNote(const NoteNodeData& entry);
  // Asks for an entry's note password as its display would, without showing the note; true
  // when the note has none or the right one is given.
  bool NoteUnlocked(const NoteNodeData& entry);
  void PanelTxtResize();
  QImage LoadBitmapByExtension(const QString& name, TStream* stream);

  // ---- links, pop-up notes, attachments ----
  void TxtEditJump(int jumpId);
  void TxtEditRVMouseUp(Qt::MouseButton button, int itemNo);
  void TxtEditControlAction(QWidget* control);
  void ControlMouseUp(QWidget* control, Qt::MouseButton button);
  void FollowLink(const std::string& linkText);
  void JumpToTarget(const std::string& kind, const std::string& target, const std::string& location);
  QString ExtractAttachment(const std::string& target, const QString& tempFolder, const std::string& memberName);
  int OpenExternalFile(const QString& path);
  void ShowBalloonTip(const QString& text, const QString& title);
  void ButtonBLTFVClick();
  void PanelMainBLTResize();
  QString attachmentFolder() const;

  // ---- the frame and the look (SkinFrame) ----
  void SpeedButtonCloseClick() { skin_->SpeedButtonCloseClick(); }
  void SpeedButtonMinClick() { skin_->SpeedButtonMinClick(); }
  void SpeedButtonMaxClick() { skin_->SpeedButtonMaxClick(); }
  void ImageTopCMouseDown(const TMouseDown& press) { skin_->ImageTopCMouseDown(press); }
  void SetGripCursors(bool on) { skin_->SetGripCursors(on); }
  void FormCanResize(int& newWidth, int& newHeight) { skin_->FormCanResize(newWidth, newHeight); }
  void ExeTWClick(QObject* sender) { skin_->ExeTWClick(sender); }
  void ExeLisBJClick(QObject* sender) { skin_->ExeLisBJClick(sender); }
  void ClAllTuClick() { skin_->ClAllTuClick(); }
  void PopupMenuExeBookBPopup() { skin_->PopupMenuExeBookBPopup(); }
  void LoadInterfaceScheme(const QString& path, TStream* source) { skin_->LoadInterfaceScheme(path, source); }
  void ExeSaveFNClick() { skin_->ExeSaveFNClick(); }
  void ExeOpenFNClick() { skin_->ExeOpenFNClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildControls();
  void connectHandlers();
  void setListBackground(const QImage& picture) override;
  void setTextBackground(const QImage& picture) override { applyTextBackground(picture); }
  void applyBookSettingsLine(const std::string& line);
  void clearNoteViews();
  // Extracts a note's archive from the book into `note` and opens it with CKuFNTem; false
  // (and CKuFNTem closed) when it is not an archive. Errors of the book archive propagate.
  bool openNoteArchive(const std::string& noteId, TMemoryStream& note);
  void applyTextBackground(const QImage& picture);
  void scrollToCheckpoint(int checkpoint, bool selectLine);
  // Opens the closed branches above a linked entry; false, with nothing changed, when a locked
  // one is refused.
  bool openBranchesAbove(const QModelIndex& node);

  Services services_;
  StartupInfo startup_;
  bool bookMode_ = false;
  bool shown_ = false;
  QString applicationTitle_;
  std::unique_ptr<SkinFrame> skin_;
  TMenuItem* OPBBG = nullptr;
  TocModel* tocModel_ = nullptr;
  LockedBranchGate* branchGate_ = nullptr;  // locked branches open only after their password
  QImage listBackground_;
  int listWidth_ = 228;
  // The archive layer's password prompt and failure question, installed process-wide while
  // the window lives.
  std::unique_ptr<ArchiveDialogs> archiveDialogs_;  // the open dialog starts where it was last used
};

}  // namespace brenquil
