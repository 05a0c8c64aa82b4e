// Interface-scheme files: loading a look from a file or a book, and saving the current look.
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "archive/read_file.h"
#include "brenquil/settings.h"
#include "skin/core/scheme_settings.h"
#include "skin/frame_parts.h"
#include "skin/skin_frame.h"
#include "ui/ansi_text.h"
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

// How soon a scheme that waits for the scheme archive looks again.
constexpr int kRetryMilliseconds = 50;

// Scheme pictures are JPEG; a picture of another kind (the change-picture commands accept
// PNG, GIF and BMP too) is read by its own signature rather than failing the whole scheme.
QImage DecodeSchemePicture(const std::string& bytes, const char* member) {
  return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, PictureKind::Jpeg,
                       member);
}

}  // namespace

void SkinFrame::LoadInterfaceScheme(const QString& path, TStream* source) {
  // The archive's own dialogs let events run while a scheme is read or saved: a scheme that
  // arrives then is applied afterwards, from a copy, since the caller's stream does not live
  // that long.
  if (schemeArchiveBusy_) {
    std::shared_ptr<TMemoryStream> copy;
    if (source) {
      copy = std::make_shared<TMemoryStream>();
      copy->CopyFrom(*source, 0);
      copy->SetPosition(0);
    }
    QTimer::singleShot(kRetryMilliseconds, this, [this, path, copy] { LoadInterfaceScheme(path, copy.get()); });
    return;
  }
  HoldWhileInScope busy(schemeArchiveBusy_);
  if (!path.isEmpty()) lookChosen();
  if (CKuFNTem_.Active()) CKuFNTem_.CloseArchive();
  CKuFNTem_.TempDir = schemeFolder_.toStdString();
  CKuFNTem_.BaseDir = schemeFolder_.toStdString();
  CKuFNTem_.FileName = path.toStdString();
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    CKuFNTem_.OpenArchive(fmOpenRead);
  } else {
    try {
      if (!source) return;
      CKuFNTem_.OpenArchive(*source, false);
    } catch (const std::exception&) {
      CKuFNTem_.CloseArchive();
      return;  // no scheme here: nothing changes, without a word
    }
  }
  CloseOnExit closer{CKuFNTem_};
  CKuFNTem_.Password = settings::kSchemePassword;

  std::string text;
  CKuFNTem_.ExtractToString(kSchemeSettingsMember, text);
  const SchemeSettings scheme = ParseSchemeSettings(text);
  for (std::size_t i = 0; i < kSchemeSizeKeys.size(); ++i)
    if (scheme.sizes[i]) setSchemeSize(*FramePartWithSizeItem(kSchemeSizeKeys[i]), *scheme.sizes[i]);
  AlignControls(window_);

  TMemoryStream picture;
  for (std::size_t i = 0; i < kSchemePictureMembers.size(); ++i) {
    if (!scheme.pictures[i]) continue;  // a scheme never removes a picture
    const char* member = kSchemePictureMembers[i];
    const FramePart& part = *FramePartWithMember(member);
    // The text background's bytes stay, for notes without a background of their own.
    TMemoryStream& bytes = part.kind == PartKind::TextBackground ? textBackground_ : picture;
    bytes.SetSize(0);
    CKuFNTem_.ExtractToStream(member, bytes);
    setSchemePicture(part, DecodeSchemePicture(bytes.DataString(), member));
  }
}

SkinFrame::OwnLook SkinFrame::ownLook() const {
  return {beneath_ ? *beneath_ : currentLook(), textBackground_.DataString(), listBackground_, textBackgroundPicture_};
}

void SkinFrame::showOwnLook(const OwnLook& look) {
  // The dark frame goes and comes back over it, with the icon the look brings.
  const bool wasDark = dark();
  if (wasDark) setDark(false);
  showLook(look.frame);
  textBackground_.SetSize(0);
  textBackground_.Write(look.textBackgroundBytes.data(), look.textBackgroundBytes.size());
  for (const FramePart& part : FrameParts()) {
    if (part.kind == PartKind::ListBackground) showPicture(part, look.listBackground);
    if (part.kind == PartKind::TextBackground) showPicture(part, look.textBackground);
  }
  if (wasDark) setDark(true);
}

void SkinFrame::showBookScheme(TStream* scheme) {
  // Each book starts from the window's own look: a scheme never removes a picture, so the
  // last book's would stay where this one's has none.
  if (ownLook_) showOwnLook(*ownLook_);
  if (!scheme) {
    ownLook_.reset();
    return;
  }
  if (!ownLook_) ownLook_ = ownLook();
  LoadInterfaceScheme(QString(), scheme);
}

void SkinFrame::ExeSaveFNClick() {
  const QString caption = menuItem("ExeSaveFN")->text();
  const auto answer =
      services_.dialogs->inputBox(host_.applicationTitle(), caption + ":" + QString(14, ' '), QString(), false, 255);
  if (!answer) return;
  const QString name = answer->trimmed();
  if (name.isEmpty() || CKuFNTem_.Active()) return;
  HoldWhileInScope busy(schemeArchiveBusy_);
  WaitCursor hourglass;

  const QString file =
      schemeFolder_ + "/Face-" + QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss") + ".Fce";
  CKuFNTem_.TempDir = schemeFolder_.toStdString();
  CKuFNTem_.BaseDir = schemeFolder_.toStdString();
  CKuFNTem_.FileName = file.toStdString();
  CKuFNTem_.OpenArchive(0xFFFF);
  CloseOnExit closer{CKuFNTem_};
  CKuFNTem_.Password = settings::kSchemePassword;
  const std::string schemeName = ToAnsi(name);
  CKuFNTem_.SetFileComment(schemeName);

  // The pictures saved are the files the user chose, read afresh.
  std::array<bool, kSchemePictureMembers.size()> saved{};
  for (std::size_t i = 0; i < kSchemePictureMembers.size(); ++i) {
    const FramePart& part = *FramePartWithMember(kSchemePictureMembers[i]);
    const QString source =
        control(part) ? static_cast<TImage*>(control(part))->Hint : menuItem(part.item)->Hint;
    if (source.isEmpty() || !QFileInfo(source).isFile()) continue;
    TMemoryStream picture(ReadFileBytes(source.toStdString()));
    CKuFNTem_.AddFromStream(kSchemePictureMembers[i], picture, 0, 0, 32);
    saved[i] = true;
  }
  std::array<int, kSchemeSizeKeys.size()> sizes{};
  // While dark, the scheme beneath the dark frame: the reader's own look, not the built-in one.
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = schemeSize(*FramePartWithSizeItem(kSchemeSizeKeys[i]));
  CKuFNTem_.AddFromString(kSchemeSettingsMember, FormatSchemeSettings(schemeName, sizes, saved), 2);
  CKuFNTem_.Close();  // a final commit that fails is reported, not dropped
}

void SkinFrame::ExeOpenFNClick() {
  if (schemeArchiveBusy_) return;  // one scheme at a time
  const auto path = services_.dialogs->openFile(menuItem("ExeOpenFN")->text(), "Fce|*.fce", schemeFolder_);
  if (!path) return;
  ClAllTuClick();
  LoadInterfaceScheme(*path, nullptr);
}

}  // namespace brenquil
