#pragma once

// NoteView: the note being read. It owns the note view TxtEdit, the pop-up note (PanelMainBLT
// with its caption, close button and view TxtEditBLT), the archive component that opens note
// archives (CKuFNTem), and the note's state: which note was last asked for (CurrentNoteId) and
// whether one is being shown (NoteLoading). It shows notes, follows their links and extracts
// their attachments; it finds entries through the BookSession and asks the window, through
// NoteWindow, for passwords, messages and the scheme's text background.
#include <QImage>
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/entry_visibility.h"
#include "ui/services.h"

class QWidget;

namespace brenquil {

class BookSession;
class RichViewEdit;
class TLabel;
class TPanel;
class TSpeedButton;
struct NoteNodeData;

// What a note view asks of the window it is shown in.
class NoteWindow {
 public:
  virtual ~NoteWindow() = default;
  // The password box: what was typed, trimmed (empty when it is the default text); nullopt
  // when it is cancelled.
  virtual std::optional<QString> AskPassword(const QString& prompt, const QString& defaultText) = 0;
  virtual void ShowTextMessage(const QString& text) = 0;
  // The scheme's text background as JPEG bytes; empty when the scheme has none.
  virtual const TMemoryStream& TextBackgroundStream() const = 0;
  // A short word on why nothing happened, where the note says nothing itself.
  virtual void sayWhy(const QString& text) = 0;
};

class NoteView : public QObject {
  Q_OBJECT

 public:
  // Puts the views into `textPanel`.
  NoteView(QWidget* textPanel, BookSession& book, NoteWindow& window, const Services& services);
  ~NoteView() override;

  RichViewEdit* TxtEdit() const { return TxtEdit_; }
  RichViewEdit* TxtEditBLT() const { return TxtEditBLT_; }
  TPanel* PanelMainBLT() const { return PanelMainBLT_; }
  TLabel* LabelCap() const { return LabelCap_; }
  TSpeedButton* ButtonBLTFV() const { return ButtonBLTFV_; }
  const std::string& CurrentNoteId() const { return CurrentNoteId_; }
  // What this run has unlocked in the open book: the locked notes and entries whose password
  // was given (a locked entry whose note has none, once shown), and those refused last time.
  // A note is still asked for its password on every display, except while a KeepUnlocked
  // lives. Empty for another book.
  const BookUnlocks& unlocks() const;
  // While one lives, a note this run has unlocked in this book shows without its password
  // asked again: the book read in order and back and forward pass through what the reader
  // opened. A click or a link asks as always.
  class KeepUnlocked {
   public:
    explicit KeepUnlocked(NoteView& view) : view_(view), was_(view.keepUnlocked_) { view.keepUnlocked_ = true; }
    ~KeepUnlocked() { view_.keepUnlocked_ = was_; }
    KeepUnlocked(const KeepUnlocked&) = delete;
    KeepUnlocked& operator=(const KeepUnlocked&) = delete;

   private:
    NoteView& view_;
    bool was_;
  };
  // The rule over the open book's table of contents and its unlocks: what every part of the
  // reader may show of a locked entry. Kept until the unlocks or the book change.
  std::shared_ptr<const EntryVisibility> visibility() const;
  // Whether the note shown last has its own password, as the note says.
  bool shownNoteLocked() const { return shownNoteLocked_; }
  bool NoteLoading() const { return NoteLoading_; }
  // Open only while a note or an attachment is read.
  const TArchiver& CKuFNTem() const { return CKuFNTem_; }

  // ---- showing notes ----
  // Shows the note of the book's focused entry; ignored while the book is closed or a note is
  // being shown. True when the note was shown: it had no password or the right one was given.
  bool ListTreeClick();
  // Shows an entry's note; true when it was shown (as above). Both views are emptied first, so
  // a refused or unreadable note leaves them empty.
  bool ShowNote(const NoteNodeData& entry);
  // Asks for an entry's note password as its display would, without showing the note; true
  // when the note has none or the right one is given.
  bool NoteUnlocked(const NoteNodeData& entry);
  // Shows an entry's note as a link to it does: the closed branches above it opened, a locked
  // one asked once, a refusal leaving the tree as it was; true when the note was shown.
  bool OpenEntry(const QModelIndex& entry);
  void PanelTxtResize();
  // The background of both views; a null picture removes it.
  void setTextBackground(const QImage& picture);
  // A picture decoded by the kind its name's extension names: JPG, JPEG, BMP, DIB, GIF, PNG;
  // an empty picture for any other name. Read from `stream` (rewound) or else from the file
  // called `name`; a picture that does not decode is an error.
  static QImage LoadBitmapByExtension(const QString& name, TStream* stream);

  // ---- links, embedded controls, attachments ----
  void TxtEditJump(int jumpId);
  void TxtEditRVMouseUp(Qt::MouseButton button, int itemNo);
  void TxtEditControlAction(QWidget* control);
  void ControlMouseUp(QWidget* control, Qt::MouseButton button);
  void FollowLink(const std::string& linkText);
  void JumpToTarget(const std::string& kind, const std::string& target, const std::string& location);
  // Extracts a member of the current note into `tempFolder`; the path, or "" when nothing can
  // be extracted there.
  QString ExtractAttachment(const std::string& target, const QString& tempFolder, const std::string& memberName);
  int OpenExternalFile(const QString& path);
  void ShowBalloonTip(const QString& text, const QString& title);
  // The private per-user folder attachments are extracted into.
  QString attachmentFolder() const;

  // ---- the pop-up note ----
  void ButtonBLTFVClick();
  void PanelMainBLTResize();

 signals:
  // The place shown is about to be left: another note replaces it, or a link moves within it.
  void leavingPlace();
  // A note is shown in full: its text and pop-up note are in the views.
  void noteShown();
  // A link moved the view to a place in the note shown (an anchor or a selection).
  void locationReached();

 private:
  void buildControls(QWidget* textPanel);
  void clearNoteViews();
  // Extracts a note's archive from the book into `note` and opens it with CKuFNTem; false (and
  // CKuFNTem closed) when it is not an archive. Errors of the book archive propagate.
  bool openNoteArchive(const std::string& noteId, TMemoryStream& note);
  bool notePasswordGiven(const NoteNodeData& entry, const std::string& scrambledPassword);
  void scrollToCheckpoint(int checkpoint, bool selectLine);
  void goToLocation(const std::string& location);

  BookSession& book_;
  NoteWindow& window_;
  Services services_;
  QWidget* textPanel_ = nullptr;
  RichViewEdit* TxtEdit_ = nullptr;
  RichViewEdit* TxtEditBLT_ = nullptr;
  TPanel* PanelMainBLT_ = nullptr;
  TLabel* LabelCap_ = nullptr;
  TSpeedButton* ButtonBLTFV_ = nullptr;
  TArchiver CKuFNTem_;
  std::string CurrentNoteId_;
  BookUnlocks unlocks_;
  bool keepUnlocked_ = false;
  mutable std::shared_ptr<const EntryVisibility> visibility_;
  mutable std::uint64_t visibilityToc_ = 0, visibilityVersion_ = 0;
  bool shownNoteLocked_ = false;
  bool NoteLoading_ = false;
};

}  // namespace brenquil
