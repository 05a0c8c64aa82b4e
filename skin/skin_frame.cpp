// Building the frame from its parts: the controls, the context menu and their handlers.
#include "skin/skin_frame.h"

#include <QMenu>
#include <algorithm>

#include "skin/frame_dragger.h"
#include "skin/frame_parts.h"
#include "ui/archive_component.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"

namespace brenquil {

namespace {

constexpr std::string_view kAccentPart = "ImageTopC";  // the title bar: the most of the frame

// The index of a part in the FrameParts() table, found from its address, so `part` must be a
// reference into that table itself and not a copy. The index is the part's slot in controls_.
std::size_t IndexOf(const FramePart& part) { return static_cast<std::size_t>(&part - FrameParts().data()); }

// The two backgrounds are shown by the host outside the frame, so they get no widget and their
// slots in controls_ stay null.
bool HasControl(const FramePart& part) {
  return part.kind != PartKind::ListBackground && part.kind != PartKind::TextBackground;
}

}  // namespace

// The order of the steps matters. showGlyphs sets icons on controls that buildControls has made.
// connectControls looks up menu items by name, so buildMenu must run before it.
SkinFrame::SkinFrame(QWidget* window, SkinWindow& host, const Services& services, const QString& schemeFolder,
                     const std::array<QPixmap, 15>& imageList, const QPixmap& logo,
                     const std::array<QPixmap, 2>& stepGlyphs)
    : window_(window),
      host_(host),
      services_(services),
      schemeFolder_(schemeFolder),
      imageList_(imageList),
      stepGlyphs_(stepGlyphs),
      logo_(logo),
      controls_(FrameParts().size(), nullptr) {
  SetUpArchiveComponent(CKuFNTem_, "CKuFNTem");
  buildControls(logo);
  showGlyphs();
  buildMenu();
  connectControls();
}

SkinFrame::~SkinFrame() = default;

// Panels first, then what lies in them, each in table order; the pictures lie behind everything
// else in their panel and the grips in front of it.
void SkinFrame::buildControls(const QPixmap& logo) {
  // The panels, one per side, are indexed by `part.side`. They are all made in the first pass so
  // that the second pass can find each child's parent whatever the table order.
  std::array<TPanel*, 4> panels{};
  for (const FramePart& part : FrameParts()) {
    if (part.kind != PartKind::Panel) continue;
    auto* panel = new TPanel(window_, part.name);
    panels[static_cast<std::size_t>(part.side)] = panel;
    controls_[IndexOf(part)] = panel;
  }
  // This pass skips the panels, which are already built, and the backgrounds, which have no
  // control.
  for (const FramePart& part : FrameParts()) {
    if (!HasControl(part) || part.kind == PartKind::Panel) continue;
    QWidget* parent = panels[static_cast<std::size_t>(part.side)];
    QWidget* c = nullptr;
    switch (part.kind) {
      case PartKind::Picture: c = new TImage(parent, part.name); break;
      case PartKind::Icon: c = new TImage(parent, part.name, /*stretch=*/false); break;
      case PartKind::Logo: {
        auto* image = new TImage(parent, part.name, /*stretch=*/false);
        image->setAttribute(Qt::WA_TranslucentBackground);
        image->setPicture(logo);
        c = image;
        break;
      }
      case PartKind::Grip: {
        auto* grip = new TLabel(parent, part.name);
        grip->setCursor(part.cursor);
        c = grip;
        break;
      }
      case PartKind::Title: {
        auto* title = new TLabel(parent, part.name);
        title->setFont(SongFont(16, /*bold=*/true));
        title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        title->setContextMenuPolicy(Qt::NoContextMenu);  // its mouse-down handler opens the menu
        c = title;
        break;
      }
      case PartKind::LogoButton: {
        auto* button = new TSpeedButton(parent, part.name);
        button->setStyleSheet("QToolButton { background: transparent; border: none; }");
        c = button;
        break;
      }
      case PartKind::Button: {
        auto* button = new TSpeedButton(parent, part.name);
        button->setIcon(glyph(part, part.glyph));
        c = button;
        break;
      }
      case PartKind::StepButton: {
        auto* button = new TSpeedButton(parent, part.name);
        button->setToolTip(tr(part.tip));
        button->setEnabled(false);
        button->hide();  // until a book is open
        c = button;
        break;
      }
      default: break;
    }
    // The design rectangle is the starting geometry; SetAlign, applied below, then decides how the
    // control follows its parent.
    c->setGeometry(part.design);
    controls_[IndexOf(part)] = c;
  }
  // Lowering each picture puts it behind the controls already in its panel, so buttons, labels and
  // icons stay visible over it.
  for (const FramePart& part : FrameParts()) {
    QWidget* c = controls_[IndexOf(part)];
    if (c) SetAlign(c, part.align);
    if (part.kind == PartKind::Picture) c->lower();
  }
  // The grips are raised last so that they lie above everything, including pictures lowered
  // earlier, and so receive the mouse presses that resize the window.
  for (const FramePart& part : FrameParts())
    if (part.kind == PartKind::Grip) control(part)->raise();
}

// The look's items in menu order: each part's change-picture item; after a side's pictures, the
// side's panel gives the size items of the side, its pictures' first; a part's separator follows
// its items. Then clearing and the scheme commands; the window adds its own after them.
void SkinFrame::buildMenu() {
  // menuItem finds items by object name among the menu's direct children, so every item name added
  // here and by the window must be unique. Separators are not collapsed, so two in a row both
  // stay.
  menu_ = new QMenu(window_);
  menu_->setObjectName("PopupMenuExeBookB");
  menu_->setSeparatorsCollapsible(false);
  for (const FramePart& part : FrameParts()) {
    if (part.item) addMenuItem(part.item, tr(part.caption));
    // At a panel, the size items of the side's other parts come first and the panel's own size
    // item comes after them, as the comment above describes.
    if (part.kind == PartKind::Panel) {
      for (const FramePart& sized : FrameParts())
        if (sized.side == part.side && sized.sizeItem && sized.kind != PartKind::Panel)
          addMenuItem(sized.sizeItem, tr(sized.sizeCaption));
      addMenuItem(part.sizeItem, tr(part.sizeCaption));
    }
    if (part.separator) addMenuItem(part.separator, "-");
  }
  // connectControls connects these three fixed items by these same names.
  addMenuItem("ClAllTu", tr("清除所有图"));
  addMenuItem("ExeOpenFN", tr("打开界面方案..."));
  addMenuItem("ExeSaveFN", tr("保存此界面方案"));
}

void SkinFrame::connectControls() {
  dragger_ = new FrameDragger(window_);
  dragger_->OnCanResize = [this](int& w, int& h) { FormCanResize(w, h); };
  for (const FramePart& part : FrameParts()) {
    auto* hooks = dynamic_cast<MouseHooks*>(control(part));
    // Parts that move the window start a drag on mouse-down. A grip's handler below replaces any
    // such handler, so a grip always resizes.
    if (hooks && part.moves) hooks->OnMouseDown = [this](const TMouseDown& press) { ImageTopCMouseDown(press); };
    if (hooks && part.maximises) hooks->OnDblClick = [this] { SpeedButtonMaxClick(); };
    if (hooks && part.kind == PartKind::Grip) {
      const Qt::Edges edges = part.edges;
      hooks->OnMouseDown = [this, edges](const TMouseDown& press) { gripMouseDown(press, edges); };
    }
    // `click` is a member-function pointer from the table. The cast assumes that every part with a
    // click is a button.
    if (part.click) {
      const auto click = part.click;
      connect(static_cast<TSpeedButton*>(control(part)), &QToolButton::clicked, this,
              Guarded([this, click] { (this->*click)(); }));
    }
    if (part.item) {
      TMenuItem* item = menuItem(part.item);
      // Picture parts with a control open the change-picture command. The background items instead
      // pass the item itself as sender to ExeLisBJClick, which tells the list background from the
      // text background.
      if (HasControl(part))
        connect(item, &QAction::triggered, this, Guarded([this, &part] { changeFramePicture(part); }));
      else
        connect(item, &QAction::triggered, this, Guarded([this, item] { ExeLisBJClick(item); }));
    }
    if (part.sizeItem) {
      TMenuItem* item = menuItem(part.sizeItem);
      connect(item, &QAction::triggered, this, Guarded([this, item] { ExeTWClick(item); }));
    }
  }
  connect(menuItem("ClAllTu"), &QAction::triggered, this, Guarded([this] { ClAllTuClick(); }));
  connect(menuItem("ExeOpenFN"), &QAction::triggered, this, Guarded([this] { ExeOpenFNClick(); }));
  connect(menuItem("ExeSaveFN"), &QAction::triggered, this, Guarded([this] { ExeSaveFNClick(); }));
}

QWidget* SkinFrame::control(const FramePart& part) const { return controls_[IndexOf(part)]; }

QWidget* SkinFrame::part(std::string_view name) const {
  const FramePart* p = FramePartNamed(name);
  return p ? control(*p) : nullptr;
}

TImage* SkinFrame::picture(std::string_view name) const { return qobject_cast<TImage*>(part(name)); }

// Returns null for a name that no item has.
TMenuItem* SkinFrame::menuItem(std::string_view name) const {
  return menu_->findChild<TMenuItem*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                      Qt::FindDirectChildrenOnly);
}

TMenuItem* SkinFrame::addMenuItem(const char* name, const QString& caption) {
  auto* item = new TMenuItem(menu_, name, caption);
  menu_->addAction(item);
  return item;
}

void SkinFrame::setTitle(const QString& text) {
  for (const FramePart& part : FrameParts())
    if (part.kind == PartKind::Title) static_cast<TLabel*>(control(part))->setText(text);
}

// The end iterator is never checked, so the table must hold a part whose click is
// SpeedButtonMaxClick.
const FramePart& SkinFrame::maximisePart() const {
  const auto parts = FrameParts();
  return *std::find_if(parts.begin(), parts.end(),
                       [](const FramePart& p) { return p.click == &SkinFrame::SpeedButtonMaxClick; });
}

TSpeedButton* SkinFrame::maximiseButton() const { return static_cast<TSpeedButton*>(control(maximisePart())); }

// The maximise button's Tag holds the state: 1 means maximised, and any other value means normal.
bool SkinFrame::maximised() const { return maximiseButton()->Tag == 1; }

int SkinFrame::size(const FramePart& part) const {
  const QWidget* c = control(part);
  // sizeAxis picks which dimension of the control is the part's size; the other dimension is kept.
  return part.sizeAxis == SizeAxis::Width ? c->width() : c->height();
}

void SkinFrame::setSize(const FramePart& part, int value) {
  QWidget* c = control(part);
  if (part.sizeAxis == SizeAxis::Width) c->resize(value, c->height());
  else c->resize(c->width(), value);
  // The parent is realigned so that its aligned children follow the new size; a control without a
  // parent is only resized.
  if (QWidget* parent = c->parentWidget()) AlignControls(parent);
}

// The backgrounds are remembered here, where ownLook() reads them, and are passed to the host.
// Every other part sets its control's picture, and a null image clears it.
void SkinFrame::showPicture(const FramePart& part, const QImage& picture) {
  switch (part.kind) {
    case PartKind::ListBackground:
      listBackground_ = picture;
      host_.setListBackground(picture);
      break;
    case PartKind::TextBackground:
      textBackgroundPicture_ = picture;
      host_.setTextBackground(picture);
      break;
    default: static_cast<TImage*>(control(part))->setPicture(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
  }
  // The name is checked for null before it is compared; only the title bar's picture announces a
  // change of accentColour().
  if (part.name && std::string_view(part.name) == kAccentPart) emit accentChanged();
}

QColor SkinFrame::accentColour() const {
  const TImage* bar = picture(kAccentPart);
  // With no title-bar picture, this fixed colour is the fallback.
  if (!bar || !bar->hasPicture()) return QColor(0x5b, 0x7d, 0xb1);
  // Scaling down to one pixel averages the picture.
  return bar->picture().toImage().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
}

}  // namespace brenquil
