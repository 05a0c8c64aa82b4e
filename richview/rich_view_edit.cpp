/*
 * Shows a Document through the QTextDocument, keeping for each item its span of text positions in
 * spans_, and uses those spans to map between item/offset pairs and text positions for selection,
 * hit testing and checkpoints. display() resets all per-document state (controls, jumps,
 * checkpoints, marked paragraphs, palettes, default font) and rebuilds the text; Format() must
 * follow it to finish layout, place controls and start animations. Button and check-box widgets
 * live on the viewport and are moved onto their item's rectangle whenever the layout changes.
 * Animated GIFs replace their picture's image resource on every frame.
 */
#include "richview/rich_view_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QHelpEvent>
#include <QMimeData>
#include <QMovie>
#include <QPainter>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <stdexcept>

#include "richview/core/picture_format.h"
#include "richview/rich_controls.h"
#include "richview/core/rvf.h"
#include "richview/core/txt_style.h"

namespace brenquil {

// An animated GIF playing into its picture's resource.
struct RichViewEdit::Animation {
  // The buffer reads these bytes and the movie reads the buffer, so the members are declared in
  // this order: destruction runs in reverse, and the movie goes first.
  QByteArray bytes;
  QBuffer buffer;
  QMovie movie;
};

RichViewEdit::RichViewEdit(QWidget* parent) : QTextEdit(parent), style_(TxtStyle()) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  defaultCursor_ = viewport()->cursor().shape();
  // The layout asks this handler for the size of each control object, and it answers with that
  // control's size hint; an item without a widget gets 0×0.
  auto* handler = new ControlObjectHandler(
      [this](int itemNo) {
        const QWidget* w = GetItemControl(itemNo);
        return w ? w->sizeHint() : QSize(0, 0);
      },
      this);
  document()->documentLayout()->registerHandler(kControlObjectType, handler);
  // Controls follow the text whenever the layout changes (resizes, hover formats, loading).
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { placeControls(); });
  // The update signal also covers repaints after a format change, such as hover recolouring, that
  // leave the document size the same.
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, [this] { placeControls(); });
  // Gives the empty view the start style sheet, so GetDocument reports it before anything is
  // loaded.
  doc_.styles = style_;
}

// Disconnects the frame handlers before the document and viewport they write to are destroyed.
RichViewEdit::~RichViewEdit() { stopAnimations(); }

// --- Content -------------------------------------------------------------------------------

void RichViewEdit::Clear() {
  // The background bitmap is not touched, and Format() is not called here.
  Document empty;
  empty.styles = style_;
  display(std::move(empty));
}

void RichViewEdit::Format() {
  ensureLaidOut();
  placeControls();
  startAnimations();
  viewport()->update();
}

void RichViewEdit::SetViewOptions(const ViewOptions& options) {
  // The text at the top of the view stays at the top: zooming keeps the reading position.
  const int top = cursorForPosition(QPoint(0, 0)).position();
  options_ = options;
  // Saved now because rebuilding the document's text replaces the text these cursors point into.
  const QList<QTextEdit::ExtraSelection> marks = extraSelections();
  const QTextCursor caret = textCursor();
  // SetDocument also rereads the document's background picture and emits ControlAction again for
  // every control.
  SetDocument(Document(doc_));
  Format();
  QTextCursor at(document());
  // Clamped to the last valid position; for example, a saved top of 500 in a document that now has
  // 300 characters becomes 299.
  at.setPosition(std::min(top, document()->characterCount() - 1));
  // cursorRect is in viewport coordinates, so adding its top moves that character to the top edge;
  // for example, value 0 and rect top 240 give 240.
  verticalScrollBar()->setValue(verticalScrollBar()->value() + cursorRect(at).top());
  // The marks and the caret stand at the same characters, which the new layout kept.
  QList<QTextEdit::ExtraSelection> moved;
  for (QTextEdit::ExtraSelection m : marks) {
    QTextCursor c(document());
    c.setPosition(m.cursor.anchor());
    c.setPosition(m.cursor.position(), QTextCursor::KeepAnchor);
    m.cursor = c;
    moved.append(m);
  }
  setExtraSelections(moved);
  QTextCursor c(document());
  c.setPosition(std::min(caret.anchor(), document()->characterCount() - 1));
  c.setPosition(std::min(caret.position(), document()->characterCount() - 1), QTextCursor::KeepAnchor);
  // setTextCursor scrolls to make the caret visible; the scroll value is then restored so the
  // reading position set above is kept.
  const int scroll = verticalScrollBar()->value();
  setTextCursor(c);
  verticalScrollBar()->setValue(scroll);
}

bool RichViewEdit::LoadRVF(const QByteArray& bytes) {
  const Result<Document> doc =
      ReadRvf(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
  if (!doc) {
    // A failed read leaves the empty view built from the start style sheet; the caller still has
    // to call Format() to show it.
    Clear();
    return false;
  }
  SetDocument(doc.value());
  return true;
}

bool RichViewEdit::LoadRVFFromStream(QIODevice& stream) { return LoadRVF(stream.readAll()); }

void RichViewEdit::SetDocument(const Document& doc) {
  // The bitmap is replaced only when the document carries a picture, and the drawing style only
  // when it names one; otherwise both stay as they were.
  if (!doc.background.picture.empty()) {
    const QImage image = DecodePicture(doc.background.picture);
    background_ = QPixmap::fromImage(image);
    if (doc.background.style != BackgroundStyle::None) backgroundStyle_ = doc.background.style;
  }
  display(doc);
  // Emitted after display(), when the widgets exist, in ascending item order.
  for (int i : controlItems_) emit ControlAction(controls_[static_cast<std::size_t>(i)], i);
}

void RichViewEdit::display(Document doc) {
  // Old movies would otherwise keep writing frames under the picture URLs of the rebuilt document.
  stopAnimations();
  // Every widget of the previous document is deleted here, before the new ones are created.
  for (QWidget* w : controls_) delete w;
  controls_.clear();
  controlItems_.clear();
  // Both hold item numbers of the old document.
  hoverItem_ = pressItem_ = -1;
  doc_ = std::move(doc);
  jumps_ = JumpItems(doc_);
  checkpoints_ = CheckpointItems(doc_);
  markedParagraphs_.clear();
  for (std::size_t i = 0; i < doc_.items.size(); ++i) {
    const Item& item = doc_.items[i];
    // Only paragraph-starting items with a page break or a bordered paragraph style are listed;
    // paintMarks walks this list on every paint.
    if (item.startsParagraph &&
        (item.pageBreakBefore ||
         doc_.styles.paraStyles[static_cast<std::size_t>(item.paraStyle)].border.style != BorderStyle::None))
      markedParagraphs_.push_back(static_cast<int>(i));
  }
  QPalette pal = viewport()->palette();
  // The document's background colour, or the palette's base colour when it gives none, is passed
  // through the colour map.
  pal.setColor(QPalette::Base, options_.map(ToQColor(doc_.background.color, palette(), palette().color(QPalette::Base)),
                                            ViewOptions::ColourUse::Background));
  viewport()->setPalette(pal);
  // Text without a colour of its own (the caret) is drawn in the view's text colour, mapped from
  // the colour the view would have on its own.
  QPalette own = palette();
  // The unmapped colour is read from the parent or the application, not from this widget, whose
  // own palette already holds the colour mapped by an earlier display.
  const QPalette& natural = parentWidget() ? parentWidget()->palette() : QApplication::palette();
  own.setColor(QPalette::Text, options_.map(natural.color(QPalette::Text), ViewOptions::ColourUse::Text));
  setPalette(own);
  if (!doc_.styles.textStyles.empty()) {  // wheel steps and empty lines follow the first style
    const TextStyle& normal = doc_.styles.textStyles.front();
    QFont font;
    font.setFamilies(FontFamilies(normal.fontName));
    // For example, size 10 at zoom 1.5 gives 15 pt; wheelEvent scrolls by this font's line
    // spacing.
    font.setPointSizeF(normal.size * options_.zoom);
    document()->setDefaultFont(font);
  }
  createControls();  // before building, so the layout can ask their sizes
  // Until BuildTextDocument returns, spans_ is shorter than controls_, so the layout signals fired
  // while building make placeControls return early.
  spans_.clear();     // stale until built; placeControls waits for them
  spans_ = BuildTextDocument(doc_, palette(), *document(), options_);
  // A fresh cursor at position 0 drops any selection from the old document.
  setTextCursor(QTextCursor(document()));
}

void RichViewEdit::createControls() {
  // One slot per item, so GetItemControl and placeControls index by item number.
  controls_.assign(doc_.items.size(), nullptr);
  for (std::size_t i = 0; i < doc_.items.size(); ++i) {
    const Item& item = doc_.items[i];
    const QString caption = QString::fromStdString(item.text);
    QWidget* w = nullptr;
    if (item.kind == ItemKind::Button) {
      // Parented to the viewport, which also draws the text; placeControls positions them in
      // viewport coordinates.
      auto* b = new TButton(caption, viewport());
      b->setItemNo(static_cast<int>(i));
      w = b;
    } else if (item.kind == ItemKind::CheckBox) {
      auto* c = new TCheckBox(caption, viewport());
      c->setItemNo(static_cast<int>(i));
      c->setChecked(item.checked);
      w = c;
    } else {
      continue;
    }
    if (!item.hint.empty()) w->setToolTip(QString::fromStdString(item.hint));
    // Sized to the same hint that the object handler reports to the layout, so the widget fills
    // the space reserved for it.
    w->resize(w->sizeHint());
    w->show();
    controls_[i] = w;
    controlItems_.push_back(static_cast<int>(i));
  }
}

void RichViewEdit::ensureLaidOut() {
  // Asking for the last block's rectangle makes the layout finish the whole document.
  document()->documentLayout()->blockBoundingRect(document()->lastBlock());
}

void RichViewEdit::placeControls() {
  // Guards against spans_ that are stale or not yet built during display().
  if (spans_.size() != controls_.size()) return;
  const QPoint off = scrollOffset();
  for (int i : controlItems_) {
    const QRectF r = itemRect(i);
    // itemRect is in document coordinates; subtracting the scroll offset gives viewport
    // coordinates.
    controls_[static_cast<std::size_t>(i)]->move(static_cast<int>(r.left()) - off.x(), static_cast<int>(r.top()) - off.y());
  }
}

void RichViewEdit::startAnimations() {
  // Runs once per document: a second Format() keeps the running movies, and display() clears the
  // list for the next document.
  if (!animations_.empty()) return;
  for (std::size_t i = 0; i < doc_.items.size(); ++i) {
    const Item& item = doc_.items[i];
    if ((item.kind != ItemKind::Picture && item.kind != ItemKind::HotPicture) ||
        DetectPictureFormat(item.picture.data(), item.picture.size()) != PictureFormat::Gif)
      continue;
    auto a = std::make_unique<Animation>();
    // The Animation keeps its own copy because the buffer reads from it for as long as the movie
    // plays.
    a->bytes = QByteArray(reinterpret_cast<const char*>(item.picture.data()), static_cast<qsizetype>(item.picture.size()));
    a->buffer.setBuffer(&a->bytes);
    a->buffer.open(QIODevice::ReadOnly);
    a->movie.setDevice(&a->buffer);
    // Invalid or single-frame GIFs are dropped here, and the unique_ptr frees them; the picture
    // keeps its static image.
    if (!a->movie.isValid() || a->movie.frameCount() == 1) continue;
    const QUrl url = PictureUrl(static_cast<int>(i));
    QMovie* movie = &a->movie;
    // Each new frame replaces the document's image resource under the item's picture URL, then the
    // viewport repaints.
    connect(movie, &QMovie::frameChanged, this, [this, movie, url] {
      document()->addResource(QTextDocument::ImageResource, url, movie->currentImage());
      viewport()->update();
    });
    a->movie.start();
    animations_.push_back(std::move(a));
  }
}

void RichViewEdit::stopAnimations() {
  for (auto& a : animations_) {
    // Disconnected before stopping, so no frame lands after this point.
    a->movie.disconnect(this);
    a->movie.stop();
  }
  animations_.clear();
}

int RichViewEdit::RunningAnimationCount() const {
  // Only movies in the Running state are counted; paused or stopped ones are not.
  return static_cast<int>(std::count_if(animations_.begin(), animations_.end(),
                                        [](const auto& a) { return a->movie.state() == QMovie::Running; }));
}

// --- Items ---------------------------------------------------------------------------------

QString RichViewEdit::GetItemTag(int itemNo) const {
  // Out-of-range item numbers give an empty string here, whereas GetItemStyle throws.
  if (itemNo < 0 || itemNo >= ItemCount()) return {};
  return QString::fromStdString(doc_.items[static_cast<std::size_t>(itemNo)].tag);
}

int RichViewEdit::GetItemStyle(int itemNo) const {
  if (itemNo < 0 || itemNo >= ItemCount()) throw std::out_of_range("item number out of range");
  return ItemStyleNo(doc_.items[static_cast<std::size_t>(itemNo)]);
}

QString RichViewEdit::GetItemHint(int itemNo) const {
  if (itemNo < 0 || itemNo >= ItemCount()) return {};
  return QString::fromStdString(doc_.items[static_cast<std::size_t>(itemNo)].hint);
}

int RichViewEdit::GetJumpPointItemNo(int jumpId) const {
  // The index into jumps_ is the jump id.
  if (jumpId < 0 || jumpId >= static_cast<int>(jumps_.size())) return -1;
  return jumps_[static_cast<std::size_t>(jumpId)];
}

int RichViewEdit::GetJumpId(int itemNo) const {
  // Binary search, which relies on jumps_ ascending by item number; for example, with {2, 7, 9},
  // item 7 gives id 1 and item 8 lands on 9 and gives -1.
  const auto it = std::lower_bound(jumps_.begin(), jumps_.end(), itemNo);
  return it != jumps_.end() && *it == itemNo ? static_cast<int>(it - jumps_.begin()) : -1;
}

QWidget* RichViewEdit::GetItemControl(int itemNo) const {
  // Bounded by controls_, so this works even before any controls are created.
  if (itemNo < 0 || itemNo >= static_cast<int>(controls_.size())) return nullptr;
  return controls_[static_cast<std::size_t>(itemNo)];
}

int RichViewEdit::GetItemAt(const QPoint& viewportPos) const {
  const QPointF docPos = QPointF(viewportPos + scrollOffset());
  // ExactHit gives -1 when the point is not on any text.
  const int pos = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
  if (pos < 0) return -1;
  // The hit position is the nearest caret position: the character under the point is the one
  // after it or the one before it.
  for (int c : {pos, pos - 1}) {
    if (c < 0) continue;
    const QTextBlock block = document()->findBlock(c);
    // Skips the block's last position, the paragraph separator, which has no character to hit.
    if (!block.isValid() || c >= block.position() + block.length() - 1) continue;
    const QTextLayout* tl = block.layout();
    const QTextLine line = tl->lineForTextPosition(c - block.position());
    if (!line.isValid()) continue;
    const QRectF br = document()->documentLayout()->blockBoundingRect(block);
    // The two x values bound character c on its line; min and max cover right-to-left text.
    const qreal x1 = br.left() + line.cursorToX(c - block.position());
    const qreal x2 = br.left() + line.cursorToX(c + 1 - block.position());
    const qreal top = br.top() + line.y();
    if (docPos.x() >= std::min(x1, x2) && docPos.x() <= std::max(x1, x2) && docPos.y() >= top &&
        docPos.y() <= top + line.height()) {
      int item = -1, offset = 0;
      locate(c, false, item, offset);
      if (item < 0) return -1;
      const ItemSpan& span = spans_[static_cast<std::size_t>(item)];
      return c >= span.pos && c < span.pos + span.length ? item : -1;  // a list marker is no item
    }
  }
  return -1;
}

// --- Positions -----------------------------------------------------------------------------

int RichViewEdit::positionOf(int itemNo, int offset) const {
  // No bounds check: itemNo must be a valid item, and spans_ must be built.
  const Item& item = doc_.items[static_cast<std::size_t>(itemNo)];
  const ItemSpan& span = spans_[static_cast<std::size_t>(itemNo)];
  offset = std::clamp(offset, 0, CharCount(item));
  // Text offsets count characters but QTextDocument counts UTF-16 units; for example, offset 1
  // after a character outside the BMP becomes 2 units.
  const int units = item.kind == ItemKind::Text ? Utf16UnitsForChars(item.text, offset) : offset;
  return span.pos + std::min(units, span.length);
}

void RichViewEdit::locate(int position, bool preferEnd, int& itemNo, int& offset) const {
  // Both outputs are -1 when nothing is built.
  itemNo = offset = -1;
  if (spans_.empty()) return;
  // Finds the first span starting after position, so the span before it holds the position; for
  // example, spans at 0, 5 and 12 with position 7 give k = 1.
  auto it = std::upper_bound(spans_.begin(), spans_.end(), position,
                             [](int p, const ItemSpan& s) { return p < s.pos; });
  std::size_t k = it == spans_.begin() ? 0 : static_cast<std::size_t>(it - spans_.begin()) - 1;
  // At a boundary between two items of one paragraph the end of a selection belongs to the first.
  if (preferEnd && k > 0 && spans_[k].pos == position && spans_[k - 1].pos + spans_[k - 1].length == position)
    --k;
  // Inside a list marker, which belongs to no item: a selection that starts there starts at the
  // paragraph's first item.
  if (!preferEnd && k + 1 < spans_.size() && position > spans_[k].pos + spans_[k].length) ++k;
  // A position past the span's end, such as a paragraph separator, maps to the item's last offset.
  const int units = std::clamp(position - spans_[k].pos, 0, spans_[k].length);
  const Item& item = doc_.items[k];
  itemNo = static_cast<int>(k);
  offset = item.kind == ItemKind::Text ? CharsForUtf16Units(item.text, units) : units;
}

QRectF RichViewEdit::itemRect(int itemNo) const {
  // Requires spans_ to be current, as placeControls and the checkpoint lookups ensure.
  const int pos = spans_[static_cast<std::size_t>(itemNo)].pos;
  const QTextBlock block = document()->findBlock(pos);
  const QRectF br = document()->documentLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(pos - block.position());
  if (!line.isValid()) return QRectF(br.topLeft(), QSizeF(0, 0));
  const qreal x = br.left() + line.cursorToX(pos - block.position());
  // The height is the control's height, or the line's height for other items.
  const qreal h = controls_.size() > static_cast<std::size_t>(itemNo) && controls_[static_cast<std::size_t>(itemNo)]
                      ? controls_[static_cast<std::size_t>(itemNo)]->height()
                      : line.height();
  // Text objects sit on the baseline.
  const qreal top = controls_[static_cast<std::size_t>(itemNo)] ? br.top() + line.y() + line.ascent() - h
                                                                : br.top() + line.y();
  // Zero width: callers use only the left edge and the vertical extent.
  return QRectF(x, top, 0, h);
}

QPoint RichViewEdit::scrollOffset() const {
  // The scroll values are the document coordinates shown at the viewport's top-left corner.
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// --- Selection -----------------------------------------------------------------------------

void RichViewEdit::SetSelectionBounds(int startItem, int startOffset, int endItem, int endOffset) {
  if (doc_.items.empty()) return;
  // Item numbers are clamped; for example, endItem 99 in a 10-item document becomes 9.
  const int last = ItemCount() - 1;
  QTextCursor c(document());
  c.setPosition(positionOf(std::clamp(startItem, 0, last), startOffset));
  // Anchor first and then KeepAnchor, so an end before the start gives a backward selection.
  c.setPosition(positionOf(std::clamp(endItem, 0, last), endOffset), QTextCursor::KeepAnchor);
  setTextCursor(c);
}

void RichViewEdit::GetSelectionBounds(int& startItem, int& startOffset, int& endItem, int& endOffset) const {
  const QTextCursor c = textCursor();
  // selectionStart is always the lower bound, whichever way the selection was made.
  locate(c.selectionStart(), false, startItem, startOffset);
  if (!c.hasSelection()) {
    endItem = startItem, endOffset = startOffset;
    return;
  }
  // preferEnd makes a selection that ends exactly at an item boundary end in the earlier item.
  locate(c.selectionEnd(), true, endItem, endOffset);
}

QString RichViewEdit::GetSelText() const {
  QString s = textCursor().selectedText();
  // selectedText marks paragraph breaks with U+2029; they become newlines.
  s.replace(QChar::ParagraphSeparator, u'\n');
  s.replace(QChar::LineSeparator, u'\n');
  s.remove(QChar::ObjectReplacementCharacter);  // pictures and controls have no text
  return s;
}

int RichViewEdit::GetCurrentItemNo() const {
  int item = -1, offset = 0;
  locate(textCursor().selectionStart(), false, item, offset);
  return item;
}

QString RichViewEdit::GetCurrentTag() const { return GetItemTag(GetCurrentItemNo()); }

bool RichViewEdit::SelectControl(QWidget* control) {
  const auto it = std::find(controls_.begin(), controls_.end(), control);
  // The null check matters because controls_ holds nullptr for every item without a widget, so
  // find would match one of those items.
  if (control == nullptr || it == controls_.end()) return false;
  const int item = static_cast<int>(it - controls_.begin());
  // Offsets 0 to 1 cover the whole object.
  SetSelectionBounds(item, 0, item, 1);
  return true;
}

void RichViewEdit::SelectCurrentLine() {
  // StartOfLine and EndOfLine follow visual lines, which exist only once the layout is done.
  ensureLaidOut();
  QTextCursor c = textCursor();
  c.clearSelection();
  c.movePosition(QTextCursor::StartOfLine);
  c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  setTextCursor(c);
}

// --- Checkpoints ---------------------------------------------------------------------------

int RichViewEdit::FindCheckpointByTag(const QString& tag) const {
  const std::string t = tag.toStdString();
  for (std::size_t i = 0; i < checkpoints_.size(); ++i)
    if (doc_.items[static_cast<std::size_t>(checkpoints_[i])].checkpoint->tag == t) return static_cast<int>(i);
  return -1;
}

// Checkpoint numbers are indexes into checkpoints_, so the first one is 0.
int RichViewEdit::GetFirstCheckpoint() const { return checkpoints_.empty() ? -1 : 0; }

int RichViewEdit::GetNextCheckpoint(int checkpoint) const {
  return checkpoint >= 0 && checkpoint + 1 < GetCheckpointCount() ? checkpoint + 1 : -1;
}

int RichViewEdit::GetCheckpointByNo(int no) const { return no >= 0 && no < GetCheckpointCount() ? no : -1; }

int RichViewEdit::checkpointItem(int checkpoint) const {
  // One range check shared by all the checkpoint accessors that take a number.
  if (checkpoint < 0 || checkpoint >= GetCheckpointCount()) throw std::out_of_range("no such checkpoint");
  return checkpoints_[static_cast<std::size_t>(checkpoint)];
}

QString RichViewEdit::GetCheckpointTag(int checkpoint) const {
  return QString::fromStdString(doc_.items[static_cast<std::size_t>(checkpointItem(checkpoint))].checkpoint->tag);
}

QString RichViewEdit::GetCheckpointName(int checkpoint) const {
  return QString::fromStdString(doc_.items[static_cast<std::size_t>(checkpointItem(checkpoint))].checkpoint->name);
}

int RichViewEdit::GetCheckpointItemNo(int checkpoint) const { return checkpointItem(checkpoint); }

int RichViewEdit::GetCheckpointY(int checkpoint) const {
  const int item = checkpointItem(checkpoint);
  const QTextBlock block = document()->findBlock(spans_[static_cast<std::size_t>(item)].pos);
  const QRectF br = document()->documentLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(spans_[static_cast<std::size_t>(item)].pos - block.position());
  // The top of the checkpoint's line in document pixels, the same unit that ScrollTo takes.
  return static_cast<int>(br.top() + (line.isValid() ? line.y() : 0));
}

// --- Scrolling and background --------------------------------------------------------------

void RichViewEdit::ScrollTo(int y) {
  // The layout is finished first so that the scroll range covers the whole document and setValue
  // is not clamped to a partly laid-out height.
  ensureLaidOut();
  verticalScrollBar()->setValue(y);
}

int RichViewEdit::GetVScrollPos() const { return verticalScrollBar()->value(); }

void RichViewEdit::SetBackgroundBitmap(const QPixmap& bitmap) {
  // Only a repaint is needed, because paintBackground reads the bitmap on every paint.
  background_ = bitmap;
  viewport()->update();
}

void RichViewEdit::SetBackgroundStyle(BackgroundStyle style) {
  backgroundStyle_ = style;
  viewport()->update();
}

}  // namespace brenquil
