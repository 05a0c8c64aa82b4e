#pragma once

// TBrenquilExeBook: the one window of the reader. Its handlers keep the names of the controls
// and events they belong to; each is defined in the folder of its concern:
//   app/Unitmain.cpp         start-up, command line, dropped files, shutdown
//   app/window_layout.cpp    building the controls and the menu
//   book/book_opening.cpp    opening books and note libraries, the tree
//   book/note_display.cpp    showing notes
//   book/links.cpp           links, pop-up notes, attachments
//   skin/frame.cpp           the frameless frame: move, resize, buttons, layout
//   skin/builtin_look.cpp    the look the window is built with
//   skin/edit_commands.cpp   the picture, size and background commands
//   skin/scheme_files.cpp    interface-scheme files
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

class QSplitter;
class QTreeView;
class QModelIndex;

namespace brenquil {

class RichViewEdit;
class TocModel;
class LockedBranchGate;
class FrameDragger;
struct NoteNodeData;
struct SizeSlot;

class TBrenquilExeBook : public QWidget {
  Q_OBJECT

 public:
  TBrenquilExeBook(const Services& services, const StartupInfo& startup, QWidget* parent = nullptr);
  ~TBrenquilExeBook() override;

  // ---- controls, by their names in the window layout ----
  TPanel *PanelTop = nullptr, *PanelLeft = nullptr, *PanelRight = nullptr, *PanelBottom = nullptr;
  TPanel *PanelMain = nullptr, *PanelList = nullptr, *PanelTxt = nullptr, *PanelMainBLT = nullptr;
  TImage *ImageTopL = nullptr, *ImageTopR = nullptr, *ImageTopC = nullptr, *ImageICO = nullptr;
  TImage *ImageBrenquilBook = nullptr;
  TImage *ImageLeftC = nullptr, *ImageLeftB = nullptr, *ImageLeftT = nullptr;
  TImage *ImageRightC = nullptr, *ImageRightB = nullptr, *ImageRightT = nullptr;
  TImage *ImageBottomC = nullptr, *ImageBottomL = nullptr, *ImageBottomR = nullptr;
  TSpeedButton *SpeedButtonMin = nullptr, *SpeedButtonMax = nullptr, *SpeedButtonClose = nullptr;
  TSpeedButton *BrenquilBook = nullptr, *ButtonBLTFV = nullptr;
  TLabel *LabelTOPC = nullptr, *LabelTOPL = nullptr, *LabelTOPR = nullptr, *LabelLT = nullptr, *LabelRT = nullptr;
  TLabel *LabelTiT = nullptr, *LabelL = nullptr, *LabelR = nullptr;
  TLabel *LabelBottomL = nullptr, *LabelBottomR = nullptr, *LabelBottomC = nullptr, *LabelLB = nullptr,
         *LabelRB = nullptr;
  TLabel* LabelCap = nullptr;
  QSplitter* Splitter1 = nullptr;
  QTreeView* ListTree = nullptr;
  RichViewEdit *TxtEdit = nullptr, *TxtEditBLT = nullptr;
  std::array<QPixmap, 15> ImageList1;

  QMenu* PopupMenuExeBookB = nullptr;
  TMenuItem *ExeIco, *LodWC, *ExeTL, *ExeTC, *ExeTR, *ExeTLw, *ExeTRw, *ExeTW, *MM1, *ExeBL, *ExeBC, *ExeBR,
      *ExeBLw, *ExeBRw, *ExeBW, *N6, *ExeLT, *ExeLC, *ExeLB, *ExeLTw, *ExeLBw, *ExeLW, *N10, *ExeRT, *ExeRC,
      *ExeRB, *ExeRTw, *ExeRBw, *ExeRW, *N5, *ExeLisBJ, *ExeTxtBJ, *N3, *ClAllTu, *ExeOpenFN, *ExeSaveFN, *N4,
      *OPBBG;
  QList<TMenuItem*> menuItems() const;

  TArchiver CKuFN;     // the book archive
  TArchiver CKuFNTem;  // note archives and interface schemes

  // ---- fields ----
  std::unique_ptr<TStream> BookStream;  // the current book; the archive reads from it
  TMemoryStream TextBackgroundStream;   // JPEG bytes of the scheme's text background
  std::string CurrentNoteId;
  bool NoteLoading = false;
  bool NoteRefused = false;
  bool bookMode() const { return bookMode_; }
  QString applicationTitle() const { return applicationTitle_; }
  TocModel* tocModel() const { return tocModel_; }

  // ---- start-up and shutdown ----
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void BrenquilBookClick();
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

  // ---- the frame ----
  void SpeedButtonCloseClick();
  void SpeedButtonMinClick();
  void SpeedButtonMaxClick();
  void ImageTopCMouseDown(const TMouseDown& press);
  void gripMouseDown(const TMouseDown& press, Qt::Edges edges);
  void SetGripCursors(bool on);
  // Limits a requested size and lays the frame out again.
  void FormCanResize(int& newWidth, int& newHeight);
  void layoutFrame();

  // ---- the look ----
  void changeFramePicture(TMenuItem* item, TImage* picture);
  void ExeTWClick(QObject* sender);
  void ExeLisBJClick(QObject* sender);
  void ClAllTuClick();
  void PopupMenuExeBookBPopup();
  void LoadInterfaceScheme(const QString& path, TStream* source);
  void ExeSaveFNClick();
  void ExeOpenFNClick();
  // CKuFNTem serves one user at a time, and a note display or a scheme file lets events run
  // while it holds it. True, with `action` run again later, while it is held.
  bool deferWhileTemArchiveInUse(const std::function<void()>& action);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildControls();
  void buildMenu();
  void buildImageList();
  void connectHandlers();
  void showPopupMenu(const QPoint& globalPos);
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
  SizeSlot sizeSlot(std::size_t key) const;  // the size behind scheme key `key`
  void applyBuiltInLook();
  void setListBackground(const QImage& picture);
  std::array<QObject*, 15> schemePictureTargets() const;

  Services services_;
  StartupInfo startup_;
  bool bookMode_ = false;
  bool shown_ = false;
  QString applicationTitle_;
  TocModel* tocModel_ = nullptr;
  LockedBranchGate* branchGate_ = nullptr;  // locked branches open only after their password
  FrameDragger* dragger_ = nullptr;
  QImage listBackground_;
  int listWidth_ = 228;
  QString lastPictureFolder_;
  bool schemeArchiveBusy_ = false;  // a scheme is being loaded or saved with CKuFNTem
  QRect normalGeometry_;  // where a maximised window returns to
  // The archive layer's password prompt and failure question, installed process-wide while
  // the window lives.
  std::unique_ptr<ArchiveDialogs> archiveDialogs_;  // the open dialog starts where it was last used
};

}  // namespace brenquil
