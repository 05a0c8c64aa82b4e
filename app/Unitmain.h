#pragma once

// TBrenquilExeBook: the one window of the reader. It is made of parts, each with its own state,
// and keeps the names of the handlers they carry, each a short forward:
//   skin_   SkinFrame (skin/)    the frameless frame, its look and context menu, scheme files
//   book_   BookSession (book/)  the book archive, its table of contents and the tree
//   notes_  NoteView (book/)     the note views, the pop-up note, links and attachments
//   search_ BookSearch (search/) the search bar, the tree filter, the hits marked in the note
// and the reading parts beside them:
//   history_ NoteHistory (reading/)     back and forward
//   order_   ReadingOrder (book/)       the book read entry by entry, Space
//   look_    ViewLook (reading/)        zoom and the dark reading mode
//   place_   ReadingPlace (reading/)    where the reader left off, bookmarks, --note
//   paper_   NoteExport (reading/)      printing and export to PDF
// The window itself starts the program (the book behind the program file, the command line,
// dropped files), holds the window's size, list width and title, shows the password and message
// boxes, the notice line and the empty window's hint (app/empty_hint.h), registers the keys
// of the table of shortcuts (reading/shortcuts.h) and answers the parts' questions through
// SkinWindow, BookWindow and NoteWindow.
#include <QWidget>
#include <array>
#include <memory>

#include "book/book_session.h"
#include "book/note_view.h"
#include "skin/skin_frame.h"
#include "ui/services.h"

class QLabel;
class QSplitter;

namespace brenquil {

class ArchiveDialogs;
class FailureReporter;
class BookSearch;
class EmptyHint;
class NoteExport;
class NoteHistory;
class NoticeLine;
class ReadingMenu;
class ReadingOrder;
class ReadingPlace;
class TPanel;
class ViewLook;

class TBrenquilExeBook : public QWidget, private SkinWindow, private BookWindow, private NoteWindow {
  Q_OBJECT

 public:
  TBrenquilExeBook(const Services& services, const StartupInfo& startup, QWidget* parent = nullptr);
  ~TBrenquilExeBook() override;

  // ---- the parts, for reading; commands go through the handlers below ----
  const SkinFrame& skin() const { return *skin_; }
  const BookSession& book() const { return *book_; }
  const NoteView& notes() const { return *notes_; }
  BookSearch& search() const { return *search_; }
  NoteHistory& history() const { return *history_; }
  ReadingOrder& order() const { return *order_; }
  ViewLook& look() const { return *look_; }
  ReadingPlace& place() const { return *place_; }
  NoteExport& paper() const { return *paper_; }
  ReadingMenu& readingMenu() const { return *readingMenu_; }
  // The line at the foot of the note pane that says why nothing happened, and goes by itself.
  QLabel* noticeLine() const;
  const std::array<QPixmap, 15> ImageList1;  // the buttons' glyphs and the tree's pictures

  // ---- start-up, the command line, dropped files, shutdown ----
  void FormCreate();
  void FormShow();
  void FormDestroy();
  // Opens what is dropped: the first ".bbg" or ".fce" file ends the examination.
  void DropFiles(const QStringList& paths);
  void BrenquilBookClick() override;
  bool bookMode() const { return bookMode_; }
  QString applicationTitle() const override { return applicationTitle_; }
  void setApplicationTitle(const QString& title) override;
  // Window size through FormCanResize, so that a size set from the command line or a book
  // passes the same limits as one the user drags.
  void setFormWidth(int width);
  void setFormHeight(int height);
  // The width of the list, the tree's side of the splitter.
  int listWidth() const { return listWidth_; }
  void setListWidth(int width) override;

  // ---- books and the tree ----
  void OPBBGClick();
  void OpenLibraryFile(const QString& path);
  void LoadBook() { book_->LoadBook(); }
  std::optional<QString> AskPassword(const QString& prompt, const QString& defaultText) override;
  void ShowTextMessage(const QString& text) override;
  bool ListTreeExpanding(const QModelIndex& node) { return book_->ListTreeExpanding(node); }

  // ---- notes, links, attachments, the pop-up note ----
  bool ListTreeClick() override { return notes_->ListTreeClick(); }
  bool ShowNote(const NoteNodeData& entry) { return notes_->ShowNote(entry); }
  void PanelTxtResize() { notes_->PanelTxtResize(); }
  QImage LoadBitmapByExtension(const QString& name, TStream* stream) {
    return NoteView::LoadBitmapByExtension(name, stream);
  }
  void TxtEditJump(int jumpId) { notes_->TxtEditJump(jumpId); }
  void TxtEditRVMouseUp(Qt::MouseButton button, int itemNo) { notes_->TxtEditRVMouseUp(button, itemNo); }
  void TxtEditControlAction(QWidget* control) { notes_->TxtEditControlAction(control); }
  void ControlMouseUp(QWidget* control, Qt::MouseButton button) { notes_->ControlMouseUp(control, button); }
  void FollowLink(const std::string& linkText) { notes_->FollowLink(linkText); }
  void JumpToTarget(const std::string& kind, const std::string& target, const std::string& location) {
    notes_->JumpToTarget(kind, target, location);
  }
  QString ExtractAttachment(const std::string& target, const QString& tempFolder, const std::string& memberName) {
    return notes_->ExtractAttachment(target, tempFolder, memberName);
  }
  int OpenExternalFile(const QString& path) { return notes_->OpenExternalFile(path); }
  void ShowBalloonTip(const QString& text, const QString& title) { notes_->ShowBalloonTip(text, title); }
  void ButtonBLTFVClick() { notes_->ButtonBLTFVClick(); }
  void PanelMainBLTResize() { notes_->PanelMainBLTResize(); }

  // ---- the frame and the look ----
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
  void showBookScheme(TStream* scheme) override { skin_->showBookScheme(scheme); }
  void ExeSaveFNClick() { skin_->ExeSaveFNClick(); }
  void ExeOpenFNClick() { skin_->ExeOpenFNClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildControls();
  // What the parts ask of the window.
  void setListBackground(const QImage& picture) override { book_->setListBackground(picture); }
  void setDarkList(bool on) { book_->setDarkList(on); }
  void setTextBackground(const QImage& picture) override { notes_->setTextBackground(picture); }
  const TMemoryStream& TextBackgroundStream() const override { return skin_->TextBackgroundStream(); }
  void setWindowWidth(int width) override;
  void showApplicationTitle() override;
  void sayWhy(const QString& text) override;

  Services services_;
  StartupInfo startup_;
  bool bookMode_ = false;
  bool shown_ = false;
  QString applicationTitle_;
  int listWidth_ = 228;
  TPanel* PanelMain = nullptr;  // the splitter between the list and the text
  QSplitter* Splitter1 = nullptr;
  TMenuItem* OPBBG = nullptr;  // the window's own item in the context menu
  std::unique_ptr<SkinFrame> skin_;
  std::unique_ptr<BookSession> book_;
  std::unique_ptr<NoteView> notes_;
  std::unique_ptr<BookSearch> search_;
  std::unique_ptr<NoteHistory> history_;
  std::unique_ptr<ReadingOrder> order_;
  std::unique_ptr<ViewLook> look_;
  std::unique_ptr<ReadingPlace> place_;  // keeps look_'s zoom and dark mode: made after it
  std::unique_ptr<NoteExport> paper_;
  ReadingMenu* readingMenu_ = nullptr;  // owned by the window as its child
  NoticeLine* notice_ = nullptr;        // a child of the note pane
  EmptyHint* emptyHint_ = nullptr;      // a child of the note pane
  // The archive layer's password prompt and failure question, installed process-wide while
  // the window lives.
  std::unique_ptr<ArchiveDialogs> archiveDialogs_;
  std::unique_ptr<FailureReporter> failureReporter_;  // to the notice line
};

}  // namespace brenquil
