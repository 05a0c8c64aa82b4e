// Interface-scheme files: loading a look from a file or a book, saving the current look.
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "app/Unitmain.h"
#include "ui/ansi_text.h"
#include "book/core/text_util.h"
#include "brenquil/settings.h"
#include "richview/rich_view_edit.h"
#include "skin/core/scheme_settings.h"
#include "skin/scheme_sizes.h"
#include "ui/picture_decoder.h"
#include "ui/wait_cursor.h"

namespace brenquil {

namespace {

struct CloseOnExit {
  TArchiver& archive;
  ~CloseOnExit() { archive.CloseArchive(); }
};

struct HoldWhileInScope {
  explicit HoldWhileInScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~HoldWhileInScope() { flag_ = false; }
  HoldWhileInScope(const HoldWhileInScope&) = delete;
  HoldWhileInScope& operator=(const HoldWhileInScope&) = delete;

 private:
  bool& flag_;
};

// How soon a deferred user of CKuFNTem looks again; a note display takes a few milliseconds,
// unless it waits for a password.
constexpr int kRetryMilliseconds = 50;

// Scheme pictures are JPEG; a picture of another kind (the change-picture commands accept
// PNG, GIF and BMP too) is read by its own signature rather than failing the whole scheme.
QImage decodeSchemePicture(const std::string& bytes, const std::string& member) {
  return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, PictureKind::Jpeg,
                       QString::fromStdString(member));
}

}  // namespace

std::array<QObject*, 15> TBrenquilExeBook::schemePictureTargets() const {
  return {ImageICO, ImageTopL, ImageTopR, ImageTopC, ImageBottomL, ImageBottomR, ImageBottomC, ImageLeftT,
          ImageLeftB, ImageLeftC, ImageRightT, ImageRightB, ImageRightC, ExeLisBJ, ExeTxtBJ};
}

bool TBrenquilExeBook::deferWhileTemArchiveInUse(const std::function<void()>& action) {
  if (!NoteLoading && !schemeArchiveBusy_) return false;
  QTimer::singleShot(kRetryMilliseconds, this, action);
  return true;
}

void TBrenquilExeBook::LoadInterfaceScheme(const QString& path, TStream* source) {
  // A scheme that arrives while a note is being shown (a book's, say) is applied after it, from
  // a copy, since the caller's stream does not live that long.
  if (NoteLoading || schemeArchiveBusy_) {
    std::shared_ptr<TMemoryStream> copy;
    if (source) {
      copy = std::make_shared<TMemoryStream>();
      copy->CopyFrom(*source, 0);
      copy->SetPosition(0);
    }
    deferWhileTemArchiveInUse([this, path, copy] { LoadInterfaceScheme(path, copy.get()); });
    return;
  }
  HoldWhileInScope busy(schemeArchiveBusy_);
  if (CKuFNTem.Active()) CKuFNTem.CloseArchive();
  CKuFNTem.TempDir = startup_.schemeFolder.toStdString();
  CKuFNTem.BaseDir = startup_.schemeFolder.toStdString();
  CKuFNTem.FileName = path.toStdString();
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    CKuFNTem.OpenArchive(fmOpenRead);
  } else {
    try {
      if (!source) return;
      CKuFNTem.OpenArchive(*source, false);
    } catch (const std::exception&) {
      CKuFNTem.CloseArchive();
      return;  // no scheme here: nothing changes, without a word
    }
  }
  CloseOnExit closer{CKuFNTem};
  CKuFNTem.Password = settings::kSchemePassword;

  std::string text;
  CKuFNTem.ExtractToString(kSchemeSettingsMember, text);
  const SchemeSettings scheme = ParseSchemeSettings(text);
  for (std::size_t i = 0; i < scheme.sizes.size(); ++i)
    if (scheme.sizes[i]) sizeSlot(i).set(*scheme.sizes[i]);
  AlignControls(this);

  const auto targets = schemePictureTargets();
  TMemoryStream picture;
  for (std::size_t i = 0; i < kSchemePictureMembers.size(); ++i) {
    if (!scheme.pictures[i]) continue;  // a scheme never removes a picture
    const std::string member = kSchemePictureMembers[i];
    if (targets[i] == ExeTxtBJ) {
      TextBackgroundStream.SetSize(0);
      CKuFNTem.ExtractToStream(member, TextBackgroundStream);
      applyTextBackground(decodeSchemePicture(TextBackgroundStream.DataString(), member));
      continue;
    }
    picture.SetSize(0);
    CKuFNTem.ExtractToStream(member, picture);
    const QImage image = decodeSchemePicture(picture.DataString(), member);
    if (targets[i] == ExeLisBJ) setListBackground(image);
    else static_cast<TImage*>(targets[i])->setPicture(QPixmap::fromImage(image));
  }
}

void TBrenquilExeBook::ExeSaveFNClick() {
  const auto answer = services_.dialogs->inputBox(applicationTitle_, ExeSaveFN->text() + ":" + QString(14, ' '),
                                                  QString(), false, 255);
  if (!answer) return;
  const QString name = answer->trimmed();
  if (name.isEmpty() || CKuFNTem.Active()) return;
  HoldWhileInScope busy(schemeArchiveBusy_);
  WaitCursor hourglass;

  const QString folder = startup_.schemeFolder;
  const QString file = folder + "/Face-" + QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss") + ".Fce";
  CKuFNTem.TempDir = folder.toStdString();
  CKuFNTem.BaseDir = folder.toStdString();
  CKuFNTem.FileName = file.toStdString();
  CKuFNTem.OpenArchive(0xFFFF);
  CloseOnExit closer{CKuFNTem};
  CKuFNTem.Password = settings::kSchemePassword;
  const std::string caption = ToAnsi(name);
  CKuFNTem.SetFileComment(caption);

  const auto targets = schemePictureTargets();
  std::array<bool, 15> saved{};
  TMemoryStream stream;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const QString source = qobject_cast<TMenuItem*>(targets[i]) ? static_cast<TMenuItem*>(targets[i])->Hint
                                                                : static_cast<TImage*>(targets[i])->Hint;
    if (source.isEmpty() || !QFileInfo(source).isFile()) continue;
    {
      TFileStream picture(source.toStdString(), fmOpenRead);
      stream.CopyFrom(picture, 0);
    }
    CKuFNTem.AddFromStream(kSchemePictureMembers[i], stream, 0, 0, 32);
    stream.SetSize(0);
    saved[i] = true;
  }
  std::array<int, 12> sizes{};
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = sizeSlot(i).get();
  CKuFNTem.AddFromString(kSchemeSettingsMember, FormatSchemeSettings(caption, sizes, saved), 2);
  CKuFNTem.CloseArchive();
}

void TBrenquilExeBook::ExeOpenFNClick() {
  if (NoteLoading || schemeArchiveBusy_) return;  // as clicks on the tree are while a note is shown
  const auto path = services_.dialogs->openFile(ExeOpenFN->text(), "Fce|*.fce", startup_.schemeFolder);
  if (!path) return;
  ClAllTuClick();
  LoadInterfaceScheme(*path, nullptr);
}

}  // namespace brenquil
