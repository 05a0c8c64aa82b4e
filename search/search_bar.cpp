/*
 * Builds the floating search bar: a row with the field, the status label and three step buttons, a
 * wrapping notice line and a list of hits, stacked in one column layout. setAccent turns the frame
 * colour and the dark flag into the bar's style sheet, and setDark re-runs it with the stored
 * frame colour. place sizes the list to at most kVisibleRows rows and sets the bar's geometry at
 * the pane's top right. showResults, setNotice and each resize of the pane while the bar is
 * visible call place, so a change in content or pane size reaches the geometry at once.
 */
#include "search/search_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "search/search_results.h"
#include "ui/fonts.h"

namespace brenquil {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMinWidth = 300;
constexpr int kMargin = 18;      // from the pane's right edge, clear of its scroll bar
constexpr int kVisibleRows = 6;  // the list shows this many hits before it scrolls

QToolButton* SmallButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  // Without focus the buttons can be clicked while the keys stay in the field.
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(24, 24);
  return b;
}
}  // namespace

SearchBar::SearchBar(QWidget* notePane) : QFrame(notePane), pane_(notePane) {
  setObjectName("SearchBar");
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  QFont font = SongFont(12);
  // The families replace the song font's family, while its size stays.
  font.setFamilies({"DejaVu Sans", "Noto Sans CJK SC", "WenQuanYi Zen Hei"});
  setFont(font);

  field_ = new QLineEdit(this);
  field_->setObjectName("SearchField");
  field_->setPlaceholderText(tr("查找全书"));
  field_->setClearButtonEnabled(true);
  field_->setMinimumHeight(26);
  status_ = new QLabel(this);
  status_->setObjectName("SearchStatus");
  previous_ = SmallButton(this, "SearchPrevious", QString::fromUtf8("▲"), tr("上一处 (Shift+F3)"));
  next_ = SmallButton(this, "SearchNext", QString::fromUtf8("▼"), tr("下一处 (F3)"));
  close_ = SmallButton(this, "SearchClose", QString::fromUtf8("✕"), tr("关闭 (Esc)"));
  notice_ = new QLabel(this);
  notice_->setObjectName("SearchNotice");
  notice_->setWordWrap(true);
  notice_->hide();

  results_ = new QListView(this);
  results_->setObjectName("SearchResults");
  results_->setFocusPolicy(Qt::NoFocus);  // the keys stay in the field
  results_->setUniformItemSizes(true);
  results_->setFrameShape(QFrame::NoFrame);
  results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Parented to the list, the delegate is deleted with it.
  delegate_ = new SearchResultDelegate(results_);
  results_->setItemDelegate(delegate_);
  results_->hide();

  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  line->addWidget(field_, 1);
  line->addWidget(status_);
  line->addWidget(previous_);
  line->addWidget(next_);
  line->addWidget(close_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 6, 8, 6);
  column->setSpacing(4);
  column->addLayout(line);
  column->addWidget(notice_);
  column->addWidget(results_);

  // The default accent builds the style sheet before any scheme sets a colour.
  setAccent(QColor(0x5b, 0x7d, 0xb1));
  // The pane's resize events reach eventFilter, which places the bar again.
  pane_->installEventFilter(this);
  // Hidden at first; the filter places it only while it is visible.
  hide();
}

void SearchBar::setDark(bool dark) {
  dark_ = dark;
  delegate_->setDark(dark);
  // Passing the frame's own colour, not the derived accent, rebuilds every shade at the new depths
  // from the same source.
  setAccent(frameColour_);
}

void SearchBar::setAccent(const QColor& accent) {
  frameColour_ = accent;
  // An invalid colour falls back to the default blue, and the hue of a grey, which Qt gives as -1,
  // becomes 0.
  const QColor hsl = (accent.isValid() ? accent : QColor(0x5b, 0x7d, 0xb1)).toHsl();
  const int hue = std::max(0, hsl.hslHue());
  // The frame's hue at three depths: a light tint behind the bar, a quiet border, and a strong
  // shade for buttons and the chosen row that reads on the tint. Frame pictures are often pale
  // gradients, so only their hue and saturation are taken.
  const int saturation = hsl.hslSaturation();
  // In the dark mode the depths turn round: a dark ground, a light shade for what must stand out.
  const auto depth = [this](int light) { return dark_ ? 255 - light : light; };
  // Saturation is held within 60..170 so a grey or a very vivid frame still gives a readable
  // shade, at lightness 85 on the light ground or 175 on the dark one.
  accent_ = QColor::fromHsl(hue, std::clamp(saturation, 60, 170), dark_ ? 175 : 85);
  delegate_->setAccent(accent_);
  // depth mirrors the lightness in the dark mode: the ground's 244 becomes 11, plus 20 gives 31;
  // the border's 150 becomes 105.
  const QColor ground = QColor::fromHsl(hue, std::min(saturation, 120), depth(244) + (dark_ ? 20 : 0));
  const QColor border = QColor::fromHsl(hue, std::min(saturation, 160), depth(150));
  const QColor hover = QColor::fromHsl(hue, std::min(saturation, 120), depth(225) + (dark_ ? 20 : 0));
  const QString field = dark_ ? "#262626" : "white";
  const QString text = dark_ ? "#e6e6e6" : "#202020";
  const QString status = dark_ ? "#b4b4b4" : "#505050";
  const QString notice = dark_ ? "#e0b060" : "#7a4a00";
  // The arguments fill %1 to %8 in order: ground, border, accent, hover, field, text, status and
  // notice.
  setStyleSheet(QString(
      "#SearchBar { background: %1; border: 1px solid %2; border-top: none;"
      "  border-bottom-left-radius: 6px; border-bottom-right-radius: 6px; }"
      "#SearchField { background: %5; color: %6; border: 1px solid %2; border-radius: 4px;"
      "  padding: 1px 4px; selection-background-color: %3; }"
      "#SearchField:focus { border: 1px solid %3; }"
      "#SearchStatus { color: %7; }"
      "#SearchNotice { color: %8; }"
      "QToolButton { color: %3; border: none; border-radius: 3px; }"
      "QToolButton:hover { background: %4; }"
      "#SearchResults { background: %5; border: 1px solid %4; border-radius: 4px; }")
                    .arg(ground.name(), border.name(), accent_.name(), hover.name(), field, text, status, notice));
  update();
}

void SearchBar::showResults(bool show) {
  resultsShown_ = show;
  results_->setVisible(show);
  place();
}

void SearchBar::setNotice(const QString& text, const QString& details) {
  notice_->setText(text);
  notice_->setToolTip(details);
  notice_->setVisible(!text.isEmpty());
  place();
}

void SearchBar::place() {
  // The width is the pane less both margins, held between kMinWidth and kMaxWidth, but the minimum
  // never exceeds the pane: a 1000-pixel pane gives 560, a 250-pixel pane gives clamp(214, 250,
  // 560) = 250.
  const int width = std::clamp(pane_->width() - 2 * kMargin, std::min(kMinWidth, pane_->width()), kMaxWidth);
  int listHeight = 0;
  if (resultsShown_ && results_->model()) {
    const int rows = std::min(results_->model()->rowCount(), kVisibleRows);
    // Rows are of uniform size, so the first row's hint stands for all; a hint below 1 counts as
    // 1. Example: 20 hits of 50 pixels show 6 rows, 6 * 50 + 4 = 304 pixels.
    const int rowHeight = results_->sizeHintForRow(0);
    listHeight = rows > 0 ? rows * std::max(rowHeight, 1) + 4 : 0;
  }
  results_->setFixedHeight(listHeight);
  // A closed list or one without rows takes no room, whatever showResults asked for.
  results_->setVisible(listHeight > 0);
  // Activating first makes the size hint below include the new list height and the notice.
  layout()->activate();
  // The bar is as tall as its layout wants, but no taller than the pane less 8 pixels, unless that
  // limit falls under 60.
  const int height = std::min(layout()->sizeHint().height(), std::max(60, pane_->height() - 8));
  setGeometry(pane_->width() - width - kMargin, 0, width, height);
  // Kept above the pane's other children, which it floats over.
  raise();
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_ && event->type() == QEvent::Resize && isVisible()) place();
  // Returning false lets the pane handle its own resize too.
  return false;
}

}  // namespace brenquil
