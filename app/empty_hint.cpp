/*
 * A label centred in the note pane that follows the pane's resizes through an event filter. It
 * sizes itself to at most 420 by 220 pixels, leaving at least 20 pixels clear on each side.
 * showHint shows or hides it, placing and raising it above the pane's other children when shown.
 * setAccent derives all of its colours from one hue.
 */
#include "app/empty_hint.h"

#include <QEvent>
#include <algorithm>

namespace brenquil {

EmptyHint::EmptyHint(QWidget* notePane) : QLabel(notePane), pane_(notePane) {
  setObjectName("EmptyHint");
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setText(tr(
      "<p style='font-size:16pt'><b>打开一本笔记库</b></p>"
      "<p>把 <b>.bbg</b> 文件拖到这里，<br>或按 <b>Ctrl+O</b>，<br>或在窗口上点右键，选“打开笔记库BBG”。</p>"
      "<p>F1 列出全部快捷键。</p>"));
  hide();
  setAccent(QColor(0x5b, 0x7d, 0xb1));
  notePane->installEventFilter(this);
}

void EmptyHint::showHint(bool show) {
  setVisible(show);
  if (show) {
    place();
    raise();
  }
}

void EmptyHint::setAccent(const QColor& accent) {
  const QColor hsl = accent.toHsl();
  const int hue = std::max(0, hsl.hslHue());
  // Ink keeps the accent's hue at lightness 70, with saturation held between 60 and 170. The
  // ground is the same hue at lightness 244 with saturation at most 120. hslHue returns -1 for
  // greys, hence the max with 0.
  const QColor ink = QColor::fromHsl(hue, std::clamp(hsl.hslSaturation(), 60, 170), 70);
  const QColor ground = QColor::fromHsl(hue, std::min(hsl.hslSaturation(), 120), 244);
  setStyleSheet(QString("#EmptyHint { color: %1; background: %2; border: 1px dashed %1;"
                        " border-radius: 10px; padding: 18px; }")
                    .arg(ink.name(), ground.name()));
}

bool EmptyHint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_ && event->type() == QEvent::Resize) place();
  // Returning false lets the pane handle its own resize as usual.
  return false;
}

void EmptyHint::place() {
  // For a 300 by 200 pane this gives 260 by 160, placed at 20, 20.
  const QSize hint(std::min(420, pane_->width() - 40), std::min(220, pane_->height() - 40));
  setGeometry((pane_->width() - hint.width()) / 2, (pane_->height() - hint.height()) / 2, hint.width(), hint.height());
}

}  // namespace brenquil
