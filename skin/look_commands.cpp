// The context menu's commands that change pictures, border sizes and backgrounds, clear them,
// and reduce the menu in book mode.
#include <QFileInfo>
#include <QMenu>

#include "base/text_util.h"
#include "skin/frame_parts.h"
#include "skin/skin_frame.h"
#include "ui/picture_decoder.h"

namespace brenquil {

void SkinFrame::changeFramePicture(const FramePart& part) {
  TMenuItem* item = menuItem(part.item);
  const auto path = services_.dialogs->openFile(item->text(), "JPG|*.JPG", lastPictureFolder_);
  if (!path) return;
  lastPictureFolder_ = QFileInfo(*path).absolutePath();
  // A picture whose bytes do not say what they are is read as the kind its extension names.
  const QImage image = LoadPictureFile(*path, PictureKindOfName(*path));
  auto* picture = static_cast<TImage*>(control(part));
  picture->setPicture(QPixmap::fromImage(image));
  picture->Hint = *path;
  // While dark, the chosen picture shows at once and stays in the scheme beneath.
  if (beneath_) setSchemePicture(part, image);
  lookChosen();
}

void SkinFrame::ExeTWClick(QObject* sender) {
  auto* item = qobject_cast<TMenuItem*>(sender);
  if (!item) return;
  const auto answer = services_.dialogs->inputBox(host_.applicationTitle(), item->text() + ":" + QString(14, ' '),
                                                  QString(), false, 255);
  if (!answer) return;
  const int value = ParseInt(std::string(Trim(answer->toStdString()))).value_or(-1);
  const FramePart* part = FramePartWithSizeItem(item->objectName().toStdString());
  if (value < 0 || !part || value < part->sizeMinimum) return;
  setSize(*part, value);
  if (beneath_) setSchemeSize(*part, value);  // while dark, in the scheme beneath too
  lookChosen();
  AlignControls(window_);
}

void SkinFrame::ExeLisBJClick(QObject* sender) {
  auto* item = qobject_cast<TMenuItem*>(sender);
  if (!item) return;
  const FramePart* part = FramePartWithItem(item->objectName().toStdString());
  if (!part) return;
  const auto path = services_.dialogs->openFile(item->text(), "JPG|*.JPG", lastPictureFolder_);
  if (!path) return;
  lastPictureFolder_ = QFileInfo(*path).absolutePath();
  const QImage picture = LoadPictureFile(*path, PictureKind::Jpeg);
  item->Hint = *path;
  showPicture(*part, picture);  // the scheme's text-background bytes stay as they are
  lookChosen();
}

// Sizes and the pictures' source files stay, so a scheme saved afterwards still holds them.
// While dark, the frame pictures cleared are those of the scheme beneath.
void SkinFrame::ClAllTuClick() {
  lookChosen();
  for (const FramePart& part : FrameParts())
    if (part.kind == PartKind::Picture || part.kind == PartKind::Icon) setSchemePicture(part, QImage());
  textBackground_.SetSize(0);
  for (const FramePart& part : FrameParts())
    if (part.kind == PartKind::ListBackground || part.kind == PartKind::TextBackground) showPicture(part, QImage());
}

void SkinFrame::PopupMenuExeBookBPopup() {
  for (QAction* action : menu_->actions())
    if (auto* item = qobject_cast<TMenuItem*>(action); item && item->Tag != 9) item->setVisible(false);
}

}  // namespace brenquil
