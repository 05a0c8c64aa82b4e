// The dark reading mode's frame: the built-in dark look shown over the scheme and the scheme
// given back; the buttons' glyphs in the ink of the look shown; the back and forward buttons.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>

#include "resources/skin/builtin_skin.h"
#include "skin/core/scheme_settings.h"
#include "skin/frame_parts.h"
#include "skin/skin_frame.h"
#include "ui/picture_decoder.h"

namespace brenquil {

namespace {

// The dark frame's title: light with a touch of the frame's blue, quieter than white.
const QColor kDarkTitle(232, 236, 242);

std::size_t IndexOf(const FramePart& part) { return static_cast<std::size_t>(&part - FrameParts().data()); }

bool IsFramePicture(const FramePart& part) { return part.kind == PartKind::Picture || part.kind == PartKind::Icon; }

// The same picture for a dark ground: each pixel's lightness turned round, hue, saturation and
// transparency kept, so dark lines on light become light lines on dark.
QPixmap LightInk(const QPixmap& picture) {
  if (picture.isNull()) return picture;
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      float h = 0, s = 0, l = 0, a = 0;
      c.getHslF(&h, &s, &l, &a);
      image.setPixelColor(x, y, QColor::fromHslF(h, s, 1.0f - l, a));
    }
  }
  QPixmap out = QPixmap::fromImage(image);
  out.setDevicePixelRatio(picture.devicePixelRatio());
  return out;
}

// A step button's icon: the glyph, and faint while there is nowhere to go. The style's own
// disabled picture greys towards light, which on a light glyph would look more alive than the
// enabled one.
QIcon StepIcon(const QPixmap& glyph) {
  QPixmap faint(glyph.size());
  faint.fill(Qt::transparent);
  QPainter p(&faint);
  p.setOpacity(0.35);
  p.drawPixmap(0, 0, glyph);
  p.end();
  QIcon icon(glyph);
  icon.addPixmap(faint, QIcon::Disabled);
  return icon;
}

// Dialogs shown while the window is dark: dark greys with light text, every pairing at least
// 4.5:1, and the accent blue light enough for white text.
QPalette DarkDialogPalette() {
  QPalette p;
  const QColor window(0x2b, 0x2c, 0x2f), base(0x1e, 0x1e, 0x1e), text(0xe6, 0xe6, 0xe6), button(0x3a, 0x3c, 0x40);
  const QColor faint(0x9a, 0x9a, 0x9a);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool off = group == QPalette::Disabled;
    p.setColor(group, QPalette::Window, window);
    p.setColor(group, QPalette::WindowText, off ? faint : text);
    p.setColor(group, QPalette::Base, base);
    p.setColor(group, QPalette::AlternateBase, QColor(0x26, 0x27, 0x29));
    p.setColor(group, QPalette::Text, off ? faint : text);
    p.setColor(group, QPalette::PlaceholderText, faint);
    p.setColor(group, QPalette::Button, button);
    p.setColor(group, QPalette::ButtonText, off ? faint : text);
    p.setColor(group, QPalette::BrightText, Qt::white);
    p.setColor(group, QPalette::Highlight, QColor(0x2f, 0x5f, 0xa8));
    p.setColor(group, QPalette::HighlightedText, Qt::white);
    p.setColor(group, QPalette::ToolTipBase, window);
    p.setColor(group, QPalette::ToolTipText, text);
    p.setColor(group, QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    p.setColor(group, QPalette::LinkVisited, QColor(0xc5, 0x8a, 0xf9));
    p.setColor(group, QPalette::Light, QColor(0x4a, 0x4c, 0x50));
    p.setColor(group, QPalette::Midlight, QColor(0x40, 0x42, 0x46));
    p.setColor(group, QPalette::Mid, QColor(0x30, 0x32, 0x35));
    p.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(group, QPalette::Shadow, Qt::black);
  }
  return p;
}

// Watches the application for dialogs and menus being shown and dresses them dark before they
// paint. Menus outlive the dark mode (the frame's and the reading menu are made once), so those
// dressed dark get the application's palette back when it ends.
class DarkDialogs : public QObject {
 public:
  DarkDialogs() { qApp->installEventFilter(this); }
  ~DarkDialogs() override {
    qApp->removeEventFilter(this);
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->property(kDressedDark).toBool()) {
        widget->setProperty(kDressedDark, QVariant());
        widget->setPalette(QPalette());
      }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
        dialog->setPalette(DarkDialogPalette());
      } else if (auto* menu = qobject_cast<QMenu*>(watched)) {
        menu->setPalette(DarkDialogPalette());
        menu->setProperty(kDressedDark, true);
      }
    }
    return false;
  }

 private:
  static constexpr const char* kDressedDark = "brenquilDressedDark";
};

}  // namespace

// ---- where a scheme's sizes and pictures land ----

void SkinFrame::setSchemeSize(const FramePart& part, int value) {
  if (beneath_) beneath_->sizes[IndexOf(part)] = value;
  else setSize(part, value);
}

void SkinFrame::setSchemePicture(const FramePart& part, const QImage& picture) {
  if (beneath_ && IsFramePicture(part)) {
    beneath_->pictures[IndexOf(part)] = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    // A book's own icon shows on the dark frame too.
    if (part.kind == PartKind::Icon && !picture.isNull()) showPicture(part, picture);
  } else {
    showPicture(part, picture);
  }
}

int SkinFrame::schemeSize(const FramePart& part) const {
  if (beneath_) {
    if (const auto& kept = beneath_->sizes[IndexOf(part)]) return *kept;
  }
  return size(part);
}

// ---- looks ----

SkinFrame::FrameLook SkinFrame::currentLook() const {
  FrameLook look;
  look.sizes.resize(FrameParts().size());
  look.pictures.resize(FrameParts().size());
  for (const FramePart& part : FrameParts()) {
    if (part.sizeAxis != SizeAxis::None) look.sizes[IndexOf(part)] = size(part);
    if (IsFramePicture(part)) look.pictures[IndexOf(part)] = static_cast<const TImage*>(control(part))->picture();
    if (part.kind == PartKind::Title && control(part)->testAttribute(Qt::WA_SetPalette))
      look.title = control(part)->palette();
  }
  look.lightGlyphs = lightGlyphs_;
  return look;
}

SkinFrame::FrameLook SkinFrame::builtinLook(bool dark) const {
  const BuiltinLook which = dark ? BuiltinLook::Dark : BuiltinLook::Default;
  FrameLook look;
  look.sizes.resize(FrameParts().size());
  look.pictures.resize(FrameParts().size());
  const SchemeSettings sizes = ParseSchemeSettings(BuiltinSkinSizes(which));
  for (std::size_t i = 0; i < kSchemeSizeKeys.size(); ++i)
    if (sizes.sizes[i]) look.sizes[IndexOf(*FramePartWithSizeItem(kSchemeSizeKeys[i]))] = *sizes.sizes[i];
  for (const char* member : kSchemePictureMembers) {
    const FramePart& part = *FramePartWithMember(member);
    const QByteArray bytes = BuiltinSkinPicture(member, which);
    if (!IsFramePicture(part) || bytes.isEmpty()) continue;
    const QImage picture = DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size())},
                                         PictureKind::Jpeg, member);
    look.pictures[IndexOf(part)] = QPixmap::fromImage(picture);
  }
  for (const FramePart& part : FrameParts()) {
    if (part.kind != PartKind::Title || !dark) continue;
    look.title = control(part)->palette();
    look.title->setColor(QPalette::WindowText, kDarkTitle);
  }
  look.lightGlyphs = dark;
  return look;
}

void SkinFrame::showLook(const FrameLook& look) {
  for (const FramePart& part : FrameParts()) {
    const std::size_t i = IndexOf(part);
    if (look.sizes[i]) setSize(part, *look.sizes[i]);
  }
  AlignControls(window_);
  for (const FramePart& part : FrameParts()) {
    const std::size_t i = IndexOf(part);
    if (look.pictures[i]) static_cast<TImage*>(control(part))->setPicture(*look.pictures[i]);
    if (part.kind == PartKind::Title) control(part)->setPalette(look.title.value_or(QPalette()));
  }
  lightGlyphs_ = look.lightGlyphs;
  showGlyphs();
  // A switch of the whole look, unlike a scheme, lays the frame out at once: the title and the
  // buttons must not wait for a resize to sit on the new bands.
  layoutFrame();
  emit accentChanged();
}

// The backgrounds are the book's or the scheme's to choose.
void SkinFrame::applyBuiltInLook() { showLook(builtinLook(false)); }

void SkinFrame::setDark(bool on) {
  if (on == dark()) return;
  if (on) {
    FrameLook covered = currentLook();
    FrameLook dark = builtinLook(true);
    // An icon of the book's or the scheme's own stays: it says whose book this is. Only the
    // built-in light icon gives way to the dark frame's.
    const FrameLook light = builtinLook(false);
    for (const FramePart& part : FrameParts()) {
      const std::size_t i = IndexOf(part);
      if (part.kind != PartKind::Icon || !covered.pictures[i] || covered.pictures[i]->isNull()) continue;
      const bool builtin = light.pictures[i] && light.pictures[i]->toImage() == covered.pictures[i]->toImage();
      if (!builtin) dark.pictures[i] = covered.pictures[i];
    }
    showLook(dark);
    beneath_ = std::move(covered);
    darkDialogs_ = std::make_unique<DarkDialogs>();
  } else {
    darkDialogs_.reset();
    FrameLook back = std::move(*beneath_);
    beneath_.reset();
    showLook(back);
  }
}

// ---- glyphs ----

QPixmap SkinFrame::glyph(const FramePart& part, int index) const {
  const QPixmap& drawn = part.kind == PartKind::StepButton ? stepGlyphs_[static_cast<std::size_t>(index)]
                                                           : imageList_[static_cast<std::size_t>(index)];
  return lightGlyphs_ ? LightInk(drawn) : drawn;
}

void SkinFrame::showGlyphs() {
  for (const FramePart& part : FrameParts()) {
    QWidget* c = control(part);
    if (part.kind == PartKind::Button) {
      const bool restore = part.click == &SkinFrame::SpeedButtonMaxClick && maximised();
      static_cast<TSpeedButton*>(c)->setIcon(glyph(part, restore ? kRestoreGlyph : part.glyph));
    }
    if (part.kind == PartKind::StepButton) static_cast<TSpeedButton*>(c)->setIcon(StepIcon(glyph(part, part.glyph)));
    if (part.kind == PartKind::Logo) static_cast<TImage*>(c)->setPicture(lightGlyphs_ ? LightInk(logo_) : logo_);
  }
}

// ---- back and forward ----

void SkinFrame::showStepButtons(bool shown) {
  for (const FramePart& part : FrameParts())
    if (part.kind == PartKind::StepButton) control(part)->setVisible(shown);
}

void SkinFrame::enableStepButtons(bool canGoBack, bool canGoForward) {
  for (const FramePart& part : FrameParts())
    if (part.kind == PartKind::StepButton)
      control(part)->setEnabled(part.click == &SkinFrame::SpeedButtonBackClick ? canGoBack : canGoForward);
}

}  // namespace brenquil
