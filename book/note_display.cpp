// Showing the note of a tree entry: its archive, settings, password, pop-up note, background
// and text.
#include "archive/archive_error.h"
#include "archive/read_file.h"
#include "book/book_session.h"
#include "book/core/book_header.h"
#include "book/core/note_settings.h"
#include "book/core/text_scrambler.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "ui/ansi_text.h"
#include "ui/event_pump.h"
#include "ui/picture_decoder.h"
#include "ui/vcl_controls.h"
#include "ui/wait_cursor.h"

namespace brenquil {

namespace {

QByteArray BytesOf(const TMemoryStream& stream) {
  return QByteArray(stream.DataString().data(), static_cast<qsizetype>(stream.DataString().size()));
}

std::span<const std::uint8_t> SpanOf(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Every way out of a note display clears the busy state and the hourglass, errors included.
class DisplayGuard {
 public:
  explicit DisplayGuard(bool& loading) : loading_(loading) {}
  ~DisplayGuard() { loading_ = false; }
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;

 private:
  bool& loading_;
  WaitCursor hourglass_;
};

struct CloseOnExit {
  TArchiver& archive;
  ~CloseOnExit() { archive.CloseArchive(); }
};

}  // namespace

bool NoteView::ListTreeClick() {
  if (!book_.CKuFN().Active() || NoteLoading_) return false;
  const NoteNodeData* focused = book_.focusedEntry();
  if (!focused) return false;
  NoteLoading_ = true;
  CurrentNoteId_ = focused->NoteId;
  const NoteNodeData entry = *focused;  // the tree may change while the note is shown
  return ShowNote(entry);
}

bool NoteView::openNoteArchive(const std::string& noteId, TMemoryStream& note) {
  book_.ExtractToStream(noteId + kNoteArchiveSuffix, note);
  note.SetPosition(0);
  if (CKuFNTem_.Active()) CKuFNTem_.CloseArchive();
  try {
    CKuFNTem_.OpenArchive(note, false);
    return true;
  } catch (const std::exception& e) {
    CKuFNTem_.CloseArchive();
    if (!IsNotAnArchive(e)) throw;
    return false;
  }
}

const BookUnlocks& NoteView::unlocks() const {
  static const BookUnlocks none;
  return unlocks_.book() == book_.bookSerial() ? unlocks_ : none;
}

std::shared_ptr<const EntryVisibility> NoteView::visibility() const {
  const BookUnlocks& now = unlocks();
  // Worked out again when the table or the unlocks change; another book's record counts as
  // an empty one, whose version is 0.
  const std::uint64_t version = &now == &unlocks_ ? now.version() : 0;
  const std::uint64_t toc = book_.tocModel()->generation();
  if (!visibility_ || visibilityToc_ != toc || visibilityVersion_ != version) {
    visibility_ = std::make_shared<const EntryVisibility>(book_.tocModel()->toc(), now);
    visibilityToc_ = toc;
    visibilityVersion_ = version;
  }
  return visibility_;
}

// The note's own password, asked on every display (see KeepUnlocked). A locked entry whose note has none opens
// as its branch's password given: the branch would open at a click anyway.
bool NoteView::notePasswordGiven(const NoteNodeData& entry, const std::string& scrambledPassword) {
  unlocks_.useBook(book_.bookSerial());
  if (scrambledPassword.empty()) {
    if (entry.locked() && !unlocks_.unlocked(entry.NoteId)) unlocks_.unlock(entry.NoteId);
    return true;
  }
  if (keepUnlocked_ && unlocks_.unlocked(entry.NoteId)) return true;
  const std::optional<QString> answer = window_.AskPassword("[" + FromAnsi(entry.Title) + tr("]输入密码"), QString());
  const bool typed = answer && !answer->isEmpty();
  const bool given = typed && ToAnsi(*answer) == UnscrambleText(scrambledPassword, 11, PumpEvents);
  if (given) {
    unlocks_.unlock(entry.NoteId);
  } else {
    unlocks_.refuse(entry.NoteId);
    if (typed) window_.sayWhy(tr("密码不对，笔记没有显示。"));
  }
  return given;
}

void NoteView::clearNoteViews() {
  TxtEdit_->Clear();
  TxtEdit_->Format();
  TxtEditBLT_->Clear();
  TxtEditBLT_->Format();
  PanelMainBLT_->hide();
}

bool NoteView::ShowNote(const NoteNodeData& entry) {
  DisplayGuard guard(NoteLoading_);
  emit leavingPlace();
  clearNoteViews();
  shownNoteLocked_ = true;  // until its settings say otherwise

  TMemoryStream note;
  if (!openNoteArchive(entry.NoteId, note)) return false;  // not an archive: both views stay empty
  CloseOnExit closeNote{CKuFNTem_};

  CKuFNTem_.Password = NoteArchivePassword(CKuFNTem_.GetFileComment(), PumpEvents);
  std::string settingsText;
  CKuFNTem_.ExtractToString(entry.NoteId + kNoteSettingsSuffix, settingsText);
  const NoteSettings settings = ParseNoteSettings(settingsText);
  shownNoteLocked_ = !settings.scrambledPassword.empty();
  if (settings.hasPopup) {
    LabelCap_->setText(FromAnsi(settings.popupCaption));
    PanelMainBLT_->resize(settings.popupWidth, settings.popupHeight);
  }

  if (!notePasswordGiven(entry, settings.scrambledPassword)) return false;  // both views stay empty

  PanelMainBLT_->setVisible(settings.hasPopup);
  TMemoryStream part;
  if (settings.hasPopup) {
    CKuFNTem_.ExtractToStream(entry.NoteId + kNotePopupSuffix, part);
    TxtEditBLT_->LoadRVF(BytesOf(part));
    TxtEditBLT_->Format();
    TxtEditBLT_->SetSelectionBounds(0, 0, 0, 0);
  }

  QImage background;
  if (!settings.backgroundMember.empty()) {
    part.SetSize(0);
    CKuFNTem_.ExtractToStream(settings.backgroundMember, part);
    background = LoadBitmapByExtension(FromAnsi(settings.backgroundMember), &part);
  } else if (const std::string& scheme = window_.TextBackgroundStream().DataString(); !scheme.empty()) {
    // The scheme's text background is named by no file, so its bytes say what it is.
    background = DecodePicture(SpanOf(scheme), PictureKind::Jpeg, "1.jpg");
  }
  setTextBackground(background);

  part.SetSize(0);
  CKuFNTem_.ExtractToStream(entry.NoteId + kNoteTextSuffix, part);
  TxtEdit_->LoadRVF(BytesOf(part));  // a document that does not load leaves the view empty
  CKuFNTem_.CloseArchive();
  TxtEdit_->Format();
  TxtEdit_->SetSelectionBounds(0, 0, 0, 0);
  PanelTxtResize();
  emit noteShown();
  return true;
}

bool NoteView::NoteUnlocked(const NoteNodeData& entry) {
  if (!book_.CKuFN().Active() || NoteLoading_) return false;
  NoteLoading_ = true;
  DisplayGuard guard(NoteLoading_);
  TMemoryStream note;
  if (!openNoteArchive(entry.NoteId, note)) return false;  // its display would show nothing either
  CloseOnExit closeNote{CKuFNTem_};
  CKuFNTem_.Password = NoteArchivePassword(CKuFNTem_.GetFileComment(), PumpEvents);
  std::string settingsText;
  CKuFNTem_.ExtractToString(entry.NoteId + kNoteSettingsSuffix, settingsText);
  return notePasswordGiven(entry, ParseNoteSettings(settingsText).scrambledPassword);
}

QImage NoteView::LoadBitmapByExtension(const QString& name, TStream* stream) {
  // Here the name chooses the decoder, whatever the bytes say.
  const PictureKind kind = PictureKindOfName(name);
  if (kind != PictureKind::Jpeg && kind != PictureKind::Bmp && kind != PictureKind::Gif && kind != PictureKind::Png)
    return QImage();
  std::string bytes;
  if (stream) {
    bytes.resize(static_cast<std::size_t>(stream->Size()));
    stream->SetPosition(0);
    stream->ReadBuffer(bytes.data(), bytes.size());
  } else {
    bytes = ReadFileBytes(name.toStdString());
  }
  return DecodePictureAs(SpanOf(bytes), kind, name);
}

}  // namespace brenquil
