// The context menu's commands that change pictures, border sizes and backgrounds.
#include <QFileInfo>
#include <QTreeView>

#include "app/Unitmain.h"
#include "ui/ansi_text.h"
#include "book/core/text_util.h"
#include "richview/rich_view_edit.h"
#include "skin/core/scheme_settings.h"
#include "skin/scheme_sizes.h"
#include "ui/picture_decoder.h"

namespace brenquil {

// Resizes only the axis the slot names (width when width is set, else height) and keeps the other;
// AlignControls then runs on the parent, if there is one.
void SizeSlot::set(int value) const {
  if (width) control->resize(value, control->height());
  else control->resize(control->width(), value);
  if (QWidget* parent = control->parentWidget()) AlignControls(parent);
}

// Maps a position in kSchemeSizeKeys, as ExeTWClick passes it, to the control and axis it sizes,
// so this order must follow that list's; key must be below 12.
SizeSlot TBrenquilExeBook::sizeSlot(std::size_t key) const {
  const SizeSlot table[12] = {{ImageTopL, true},   {ImageTopR, true},   {PanelTop, false},   {ImageBottomL, true},
                              {ImageBottomR, true}, {PanelBottom, false}, {ImageLeftT, false}, {ImageLeftB, false},
                              {PanelLeft, true},    {ImageRightT, false}, {ImageRightB, false}, {PanelRight, true}};
  return table[key];
}

// A cancelled dialog changes nothing, not even the remembered folder; otherwise the next dialog
// opens in the chosen file's folder.
void TBrenquilExeBook::changeFramePicture(TMenuItem* item, TImage* picture) {
  const auto path = services_.dialogs->openFile(item->text(), "JPG|*.JPG", lastPictureFolder_);
  if (!path) return;
  lastPictureFolder_ = QFileInfo(*path).absolutePath();
  // As the framework's picture loader does, the extension names what the bytes do not say.
  picture->setPicture(QPixmap::fromImage(LoadPictureFile(*path, PictureKindOfName(*path))));
  picture->Hint = *path;
}

// The trimmed answer must parse as a non-negative integer: " 30 " gives 30, while unparsable text
// becomes -1 and is dropped. An item whose name is no size key does nothing.
void TBrenquilExeBook::ExeTWClick(QObject* sender) {
  auto* item = qobject_cast<TMenuItem*>(sender);
  if (!item) return;
  const auto answer = services_.dialogs->inputBox(applicationTitle_, item->text() + ":" + QString(14, ' '), QString(),
                                                  false, 255);
  if (!answer) return;
  const int value = ParseInt(std::string(Trim(answer->toStdString()))).value_or(-1);
  if (value < 0) return;
  const QString name = item->objectName();
  for (std::size_t i = 0; i < kSchemeSizeKeys.size(); ++i) {
    if (name != kSchemeSizeKeys[i]) continue;
    if (name == "ExeTW" && value <= 20) return;  // the top must keep room for its buttons
    sizeSlot(i).set(value);
    AlignControls(this);
    return;
  }
}

// Unlike changeFramePicture, the file is read as JPEG whatever its extension, and the path goes on
// the menu item's Hint.
void TBrenquilExeBook::ExeLisBJClick(QObject* sender) {
  auto* item = qobject_cast<TMenuItem*>(sender);
  if (!item) return;
  const auto path = services_.dialogs->openFile(item->text(), "JPG|*.JPG", lastPictureFolder_);
  if (!path) return;
  lastPictureFolder_ = QFileInfo(*path).absolutePath();
  const QImage picture = LoadPictureFile(*path, PictureKind::Jpeg);
  item->Hint = *path;
  if (item == ExeLisBJ) {
    setListBackground(picture);
  } else {
    applyTextBackground(picture);
  }
}

// The picture becomes the Base brush of the tree's viewport; a null image falls back to this
// window's own Base colour.
void TBrenquilExeBook::setListBackground(const QImage& picture) {
  listBackground_ = picture;
  QPalette p = ListTree->viewport()->palette();
  p.setBrush(QPalette::Base, picture.isNull() ? QBrush(palette().color(QPalette::Base)) : QBrush(picture));
  ListTree->viewport()->setPalette(p);
  ListTree->viewport()->update();
}

// Sizes stay as they are; the null images put the list back on its plain Base colour.
void TBrenquilExeBook::ClAllTuClick() {
  for (TImage* picture : {ImageICO, ImageTopC, ImageTopL, ImageTopR, ImageLeftT, ImageLeftC, ImageLeftB, ImageRightT,
                          ImageRightC, ImageRightB, ImageBottomC, ImageBottomL, ImageBottomR})
    picture->setPicture(QPixmap());
  TextBackgroundStream.SetSize(0);
  setListBackground(QImage());
  applyTextBackground(QImage());
}

// Items tagged 9 keep whatever visibility they had; nothing here shows an item again.
void TBrenquilExeBook::PopupMenuExeBookBPopup() {
  for (TMenuItem* item : menuItems())
    if (item->Tag != 9) item->setVisible(false);
}

}  // namespace brenquil
