// RichViewEdit: mouse, wheel, tool tips, clipboard and painting.
#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

#include "richview/rich_view_edit.h"

namespace brenquil {

namespace {

QPen MarkPen(Color c, const QPalette& palette, Qt::PenStyle style) {
  // Dark blue is the fallback when the colour does not resolve against the palette.
  QPen pen(ToQColor(c, palette, Qt::darkBlue));
  pen.setStyle(style);
  return pen;
}

}  // namespace

void RichViewEdit::mousePressEvent(QMouseEvent* e) {
  // The press is accepted and not passed on, so a right click only drops the selection and does
  // not move the caret.
  if (e->button() == Qt::RightButton) {
    QTextCursor c = textCursor();
    c.clearSelection();
    setTextCursor(c);
    e->accept();
    return;
  }
  if (e->button() == Qt::LeftButton) {
    // Remembered so that the release can recognise a click on the same item.
    pressItem_ = GetItemAt(e->pos());
    // A press inside the selection would start dragging it out; start a new selection instead.
    if (!dragOut_ && textCursor().hasSelection()) {
      QTextCursor c = textCursor();
      c.clearSelection();
      setTextCursor(c);
    }
  }
  QTextEdit::mousePressEvent(e);
}

void RichViewEdit::mouseMoveEvent(QMouseEvent* e) {
  // The base class runs first so that drag-selection continues, then the hover state follows the
  // pointer.
  QTextEdit::mouseMoveEvent(e);
  setHover(GetItemAt(e->pos()));
}

void RichViewEdit::mouseReleaseEvent(QMouseEvent* e) {
  QTextEdit::mouseReleaseEvent(e);
  const int item = GetItemAt(e->pos());
  // A drag that leaves a selection, or a release over a different item than the press, is not a
  // click and fires no jump.
  const bool click = e->button() == Qt::LeftButton && item >= 0 && item == pressItem_ && !textCursor().hasSelection();
  const int jumpId = click ? GetJumpId(item) : -1;
  pressItem_ = -1;
  // RVMouseUp is emitted for every button, and always before any Jump.
  emit RVMouseUp(e->button(), item);
  if (jumpId >= 0) emit Jump(jumpId);
}

void RichViewEdit::wheelEvent(QWheelEvent* e) {
  if (e->modifiers() & Qt::ControlModifier) {
    // Ctrl with the wheel is left to QTextEdit's own handling.
    QTextEdit::wheelEvent(e);
    return;
  }
  const int line = QFontMetrics(document()->defaultFont()).lineSpacing();
  // One notch is 120 units; for example, with 16-px line spacing one notch gives 120 × 5 × 16 /
  // 120 = 80 px, and a positive delta scrolls up.
  const int delta = e->angleDelta().y() * kWheelLines * line / 120;
  verticalScrollBar()->setValue(verticalScrollBar()->value() - delta);
  e->accept();
}

void RichViewEdit::contextMenuEvent(QContextMenuEvent* e) {
  e->ignore();  // right click only clears the selection; the window may show its own menu
}

void RichViewEdit::leaveEvent(QEvent* e) {
  setHover(-1);
  QTextEdit::leaveEvent(e);
}

void RichViewEdit::resizeEvent(QResizeEvent* e) {
  QTextEdit::resizeEvent(e);
  // The controls sit at fixed viewport positions, so they must be moved after every resize and
  // every scroll.
  placeControls();
}

void RichViewEdit::scrollContentsBy(int dx, int dy) {
  QTextEdit::scrollContentsBy(dx, dy);
  placeControls();
}

bool RichViewEdit::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const QString hint = GetItemHint(GetItemAt(he->pos()));
    if (hint.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(he->globalPos(), hint, viewport());
    // Returning true keeps the base class from showing a tool tip of its own.
    return true;
  }
  return QTextEdit::viewportEvent(e);
}

QMimeData* RichViewEdit::createMimeDataFromSelection() const {
  QMimeData* mime = QTextEdit::createMimeDataFromSelection();  // HTML
  mime->setText(GetSelText());
  int startItem, startOffset, endItem, endOffset;
  GetSelectionBounds(startItem, startOffset, endItem, endOffset);
  // On an empty view both bounds are -1, so the loop does not run.
  for (int i = std::max(startItem, 0); i >= 0 && i <= endItem; ++i) {
    const Item& item = doc_.items[static_cast<std::size_t>(i)];
    if (item.kind != ItemKind::Picture && item.kind != ItemKind::HotPicture) continue;
    // A picture counts only if the selection covers it: a start at offset 1 lies after it, and an
    // end at offset 0 lies before it. Only the first covered picture is put on the clipboard.
    if ((i == startItem && startOffset > 0) || (i == endItem && endOffset == 0)) continue;
    mime->setImageData(DecodePicture(item.picture));
    break;
  }
  return mime;
}

void RichViewEdit::setHover(int itemNo) {
  // Only jump items get hover colouring and a hand cursor.
  if (itemNo >= 0 && GetJumpId(itemNo) < 0) itemNo = -1;
  if (itemNo == hoverItem_) return;
  const auto recolor = [this](int item, bool hovered) {
    const Item& it = doc_.items[static_cast<std::size_t>(item)];
    if (it.kind != ItemKind::Text) return;
    const TextStyle& style = doc_.styles.textStyles[static_cast<std::size_t>(it.textStyle)];
    using Use = ViewOptions::ColourUse;
    // The format is rebuilt from the style each time, so un-hovering restores the plain look
    // without storing the old format.
    QTextCharFormat f = CharFormatFor(style, palette(), options_);
    if (hovered) {
      // The style's own hover colour, or the style sheet's default hover colour when it has none.
      const Color fore = style.hoverColor.isNone() ? doc_.styles.hoverColor : style.hoverColor;
      f.setForeground(options_.map(ToQColor(fore, palette(), f.foreground().color()), Use::Text));
      if (!style.hoverBackColor.isNone())
        f.setBackground(options_.map(ToQColor(style.hoverBackColor, palette(), Qt::transparent), Use::Background));
    }
    const ItemSpan& span = spans_[static_cast<std::size_t>(item)];
    QTextCursor c(document());
    c.setPosition(span.pos);
    c.setPosition(span.pos + span.length, QTextCursor::KeepAnchor);
    // Changing the document's format triggers a layout update, which in turn moves the controls
    // again.
    c.setCharFormat(f);
  };
  // The previous item is restored before the new one is recoloured.
  if (hoverItem_ >= 0) recolor(hoverItem_, false);
  hoverItem_ = itemNo;
  if (itemNo < 0) {
    viewport()->setCursor(defaultCursor_);
    return;
  }
  recolor(itemNo, true);
  const Item& it = doc_.items[static_cast<std::size_t>(itemNo)];
  const bool help = it.kind == ItemKind::Text &&
                    doc_.styles.textStyles[static_cast<std::size_t>(it.textStyle)].jumpCursor == JumpCursor::Help;
  viewport()->setCursor(help ? Qt::WhatsThisCursor : Qt::PointingHandCursor);
}

void RichViewEdit::paintEvent(QPaintEvent* e) {
  {
    // The scoped painter ends before the base class opens its own painter on the viewport.
    QPainter p(viewport());
    paintBackground(p);
  }
  QTextEdit::paintEvent(e);
  QPainter p(viewport());
  paintMarks(p);
}

void RichViewEdit::paintBackground(QPainter& p) {
  if (background_.isNull() || backgroundStyle_ == BackgroundStyle::None) return;
  // A background picture is light paper: with the colours mapped, the mapped colour shows.
  if (options_.colour) return;
  const QRect area = viewport()->rect();
  const QPoint off = scrollOffset();
  switch (backgroundStyle_) {
    case BackgroundStyle::Tiled: p.drawTiledPixmap(area, background_); break;
    case BackgroundStyle::TiledScrolling:
      // The start point is the scroll offset modulo the tile size; for example, scrolled 250 px
      // with 100-px tiles starts 50 px into the tile.
      p.drawTiledPixmap(area, background_, QPoint(off.x() % background_.width(), off.y() % background_.height()));
      break;
    case BackgroundStyle::Stretched: p.drawPixmap(area, background_); break;
    case BackgroundStyle::Centered:
      // Centred in the viewport, so it does not move when the text scrolls.
      p.drawPixmap(area.center() - QPoint(background_.width() / 2, background_.height() / 2), background_);
      break;
    case BackgroundStyle::None: break;
  }
}

// Page breaks as dashed lines, paragraph borders as boxes. Checkpoints are places to jump to,
// not part of the page: a reader sees none of them.
void RichViewEdit::paintMarks(QPainter& p) {
  const QPoint off = scrollOffset();
  const int width = viewport()->width();
  const int height = viewport()->height();
  for (int item : markedParagraphs_) {
    const Item& it = doc_.items[static_cast<std::size_t>(item)];
    const QTextBlock block = document()->findBlock(spans_[static_cast<std::size_t>(item)].pos);
    const QRectF r = document()->documentLayout()->blockBoundingRect(block).translated(-off);
    // Paragraphs entirely outside the viewport are skipped.
    if (r.bottom() < 0 || r.top() > height) continue;
    if (it.pageBreakBefore) {
      p.setPen(MarkPen(doc_.styles.pageBreakColor, palette(), Qt::DashLine));
      p.drawLine(0, static_cast<int>(r.top()), width, static_cast<int>(r.top()));
    }
    const ParaStyle& ps = doc_.styles.paraStyles[static_cast<std::size_t>(it.paraStyle)];
    if (ps.border.style == BorderStyle::None) continue;
    QPen pen(ToQColor(ps.border.color, palette(), Qt::black));
    pen.setWidth(std::max(1, ps.border.width));
    p.setPen(pen);
    // The box runs from each indent, pushed outward by the border offset; for example, left indent
    // 20 with offset 4 puts the left edge at 16.
    const QRectF box = r.adjusted(ps.leftIndent - ps.border.offset, 0, -ps.rightIndent + ps.border.offset, 0);
    if (ps.border.left) p.drawLine(box.topLeft(), box.bottomLeft());
    if (ps.border.right) p.drawLine(box.topRight(), box.bottomRight());
    if (ps.border.top) p.drawLine(box.topLeft(), box.topRight());
    if (ps.border.bottom) p.drawLine(box.bottomLeft(), box.bottomRight());
  }
}

}  // namespace brenquil
