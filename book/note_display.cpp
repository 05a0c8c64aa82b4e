// Showing the note of a tree entry: its archive, settings, password, pop-up note, background
// and text.
#include <QApplication>
#include <QTreeView>

#include "app/Unitmain.h"
#include "ui/ansi_text.h"
#include "book/core/book_header.h"
#include "book/core/note_settings.h"
#include "book/core/text_util.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "ui/picture_decoder.h"
#include "ui/wait_cursor.h"

namespace brenquil {

namespace {

const PumpCallback kPump = [] { QCoreApplication::processEvents(); };

QByteArray bytesOf(TMemoryStream& stream) {
  return QByteArray(stream.DataString().data(), static_cast<qsizetype>(stream.DataString().size()));
}

// Every way out of a note display clears the busy state and the hourglass, errors included.
class DisplayGuard {
 public:
  explicit DisplayGuard(bool& loading) : loading_(loading) {}
  ~DisplayGuard() { loading_ = false; }

 private:
  bool& loading_;
  WaitCursor hourglass_;
};

struct CloseOnExit {
  TArchiver& archive;
  ~CloseOnExit() { archive.CloseArchive(); }
};

// The note's own password, asked on every display; true when it has none or it is given.
bool NotePasswordGiven(TBrenquilExeBook& window, const NoteNodeData& entry, const NoteSettings& settings) {
  if (settings.scrambledPassword.empty()) return true;
  const QString answer = window.AskPassword("[" + FromAnsi(entry.Title) + QString::fromUtf8("]输入密码"), QString());
  return !answer.isEmpty() && answer != "[]" &&
         ToAnsi(answer) == UnscrambleText(settings.scrambledPassword, 11, kPump);
}

std::span<const std::uint8_t> BytesOf(const TMemoryStream& stream) {
  return {reinterpret_cast<const std::uint8_t*>(stream.DataString().data()), stream.DataString().size()};
}

}  // namespace

void TBrenquilExeBook::ListTreeClick() {
  if (!CKuFN.Active() || NoteLoading) return;
  const QModelIndex node = ListTree->currentIndex();
  const NoteNodeData* nodeData = tocModel_->nodeData(node);
  if (!nodeData) return;
  const QModelIndex parent = node.parent();
  if (parent.isValid() && !ListTree->isExpanded(parent)) return;
  NoteLoading = true;
  CurrentNoteId = nodeData->NoteId;
  const NoteNodeData entry = *nodeData;  // the tree may change while the note is shown
  ShowNote(entry);
}

bool TBrenquilExeBook::openNoteArchive(const std::string& noteId, TMemoryStream& note) {
  CKuFN.ExtractToStream(noteId + kNoteArchiveSuffix, note);
  note.SetPosition(0);
  if (CKuFNTem.Active()) CKuFNTem.CloseArchive();
  try {
    CKuFNTem.OpenArchive(note, false);
    return true;
  } catch (const std::exception&) {
    CKuFNTem.CloseArchive();
    return false;
  }
}

void TBrenquilExeBook::clearNoteViews() {
  TxtEdit->Clear();
  TxtEdit->Format();
  TxtEditBLT->Clear();
  TxtEditBLT->Format();
  PanelMainBLT->hide();
}

void TBrenquilExeBook::ShowNote(const NoteNodeData& entry) {
  DisplayGuard guard(NoteLoading);
  clearNoteViews();

  TMemoryStream note;
  if (!openNoteArchive(entry.NoteId, note)) return;  // not an archive: both views stay empty
  CloseOnExit closeNote{CKuFNTem};

  CKuFNTem.Password = NoteArchivePassword(CKuFNTem.GetFileComment(), kPump);
  std::string settingsText;
  CKuFNTem.ExtractToString(entry.NoteId + kNoteSettingsSuffix, settingsText);
  const NoteSettings settings = ParseNoteSettings(settingsText);
  if (settings.hasPopup) {
    LabelCap->setText(FromAnsi(settings.popupCaption));
    PanelMainBLT->resize(settings.popupWidth, settings.popupHeight);
  }

  // Refused: both views stay empty and NoteRefused keeps its value.
  if (!NotePasswordGiven(*this, entry, settings)) return;

  NoteRefused = false;
  PanelMainBLT->setVisible(settings.hasPopup);
  TMemoryStream part;
  if (settings.hasPopup) {
    CKuFNTem.ExtractToStream(entry.NoteId + kNotePopupSuffix, part);
    TxtEditBLT->LoadRVF(bytesOf(part));
    TxtEditBLT->Format();
    TxtEditBLT->SetSelectionBounds(0, 0, 0, 0);
  }

  QImage background;
  if (!settings.backgroundMember.empty()) {
    part.SetSize(0);
    CKuFNTem.ExtractToStream(settings.backgroundMember, part);
    background = LoadBitmapByExtension(FromAnsi(settings.backgroundMember), &part);
  } else if (!skin_->TextBackgroundStream().DataString().empty()) {
    // The scheme's text background is named by no file, so its bytes say what it is.
    background = DecodePicture(BytesOf(skin_->TextBackgroundStream()), PictureKind::Jpeg, "1.jpg");
  }
  applyTextBackground(background);

  part.SetSize(0);
  CKuFNTem.ExtractToStream(entry.NoteId + kNoteTextSuffix, part);
  TxtEdit->LoadRVF(bytesOf(part));  // a document that does not load leaves the view empty
  CKuFNTem.CloseArchive();
  TxtEdit->Format();
  TxtEdit->SetSelectionBounds(0, 0, 0, 0);
  PanelTxtResize();
}

bool TBrenquilExeBook::NoteUnlocked(const NoteNodeData& entry) {
  if (!CKuFN.Active() || NoteLoading) return false;
  NoteLoading = true;
  DisplayGuard guard(NoteLoading);
  TMemoryStream note;
  if (!openNoteArchive(entry.NoteId, note)) return false;  // its display would show nothing either
  CloseOnExit closeNote{CKuFNTem};
  CKuFNTem.Password = NoteArchivePassword(CKuFNTem.GetFileComment(), kPump);
  std::string settingsText;
  CKuFNTem.ExtractToString(entry.NoteId + kNoteSettingsSuffix, settingsText);
  return NotePasswordGiven(*this, entry, ParseNoteSettings(settingsText));
}

void TBrenquilExeBook::applyTextBackground(const QImage& picture) {
  const QPixmap bitmap = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
  TxtEdit->SetBackgroundBitmap(bitmap);
  TxtEditBLT->SetBackgroundBitmap(bitmap);
}

QImage TBrenquilExeBook::LoadBitmapByExtension(const QString& name, TStream* stream) {
  // Here the name chooses the decoder, whatever the bytes say; a name of any other kind gives an
  // empty bitmap.
  const PictureKind kind = PictureKindOfName(name);
  if (kind != PictureKind::Jpeg && kind != PictureKind::Bmp && kind != PictureKind::Gif && kind != PictureKind::Png)
    return QImage();
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<TStream> file;
  if (!stream) stream = (file = std::make_unique<TFileStream>(name.toStdString(), fmOpenRead)).get();
  stream->SetPosition(0);
  bytes.resize(static_cast<std::size_t>(stream->Size()));
  stream->ReadBuffer(bytes.data(), bytes.size());
  return DecodePictureAs(bytes, kind, name);
}

void TBrenquilExeBook::PanelTxtResize() {
  if (PanelMainBLT->isHidden()) return;
  PanelMainBLT->move(PanelTxt->width() - PanelMainBLT->width() - 20, 2);
  ButtonBLTFV->move(PanelMainBLT->width() - ButtonBLTFV->width() - 7, ButtonBLTFV->y());
}

}  // namespace brenquil
