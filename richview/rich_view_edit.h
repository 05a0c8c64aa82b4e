#pragma once

// RichViewEdit: the read-only note view. It shows a Document (richview/document.h) through a
// QTextDocument and offers what the reader's note and link handlers call. Item numbers count
// from 0 in document order; offsets count characters within an item (a picture or control has
// offsets 0 and 1). Checkpoints are numbered from 0 in document order; -1 means "none".
#include <QPixmap>
#include <QTextEdit>

#include <memory>
#include <vector>

#include "richview/core/document.h"
#include "richview/view_builder.h"

class QMovie;

namespace brenquil {

class RichViewEdit : public QTextEdit {
  Q_OBJECT
 public:
  // Starts empty with the style sheet TxtStyle.
  explicit RichViewEdit(QWidget* parent = nullptr);
  ~RichViewEdit() override;

  // --- Content ---------------------------------------------------------------------------

  // Empties the view: no items, no controls; the style sheet becomes `Style()` again and the
  // background bitmap stays. Call Format() afterwards to show the empty view.
  void Clear();

  // Lays the document out, places the embedded controls, starts animated GIF pictures and
  // repaints. Call after loading and after Clear().
  void Format();

  // Reads an RVF document (docs/rvf.md). True on success: the view then holds the document, with
  // its own styles, layout and background (a background picture in the document replaces the
  // current background bitmap), and ControlAction is emitted for each embedded control. False
  // when the bytes are not a valid document: the view is left empty.
  bool LoadRVF(const QByteArray& bytes);
  // The same from the current position of a stream to its end.
  bool LoadRVFFromStream(QIODevice& stream);
  // Shows an already built document (e.g. from the Markdown import); as LoadRVF on success.
  void SetDocument(const Document& doc);
  // How documents are shown: zoom and colour map. Applies to the shown document at once,
  // keeping the text at the top of the view, and to every document shown later.
  void SetViewOptions(const ViewOptions& options);
  const ViewOptions& GetViewOptions() const { return options_; }
  const Document& GetDocument() const { return doc_; }

  // The style sheet an empty view starts with (TxtStyle unless changed).
  void SetStyle(const StyleSheet& style) { style_ = style; }
  const StyleSheet& Style() const { return style_; }

  // Number of items.
  int ItemCount() const { return static_cast<int>(doc_.items.size()); }

  // --- Items -------------------------------------------------------------------------------

  // The tag text of an item; "" for an item number out of range.
  QString GetItemTag(int itemNo) const;
  // The style of an item: its text style for a text run, -1 line break, -3 picture, -4 hot-spot
  // picture, -5 control; throws std::out_of_range for an item number out of range.
  int GetItemStyle(int itemNo) const;
  // The hint (tool tip) of an item; "" when it has none or is out of range.
  QString GetItemHint(int itemNo) const;
  // The item of jump `jumpId` (jumps count from 0 in document order), or -1.
  int GetJumpPointItemNo(int jumpId) const;
  // The jump id of an item, or -1 when it is not a jump.
  int GetJumpId(int itemNo) const;
  // The item under a point of the viewport, or -1.
  int GetItemAt(const QPoint& viewportPos) const;

  // --- Selection and caret -----------------------------------------------------------------

  // Selects from (startItem, startOffset) to (endItem, endOffset); equal bounds place the caret.
  // Items are clamped to the document, offsets to their item. Does nothing on an empty view.
  void SetSelectionBounds(int startItem, int startOffset, int endItem, int endOffset);
  // The selection in document order; with no selection both bounds are the caret. All -1 on an
  // empty view.
  void GetSelectionBounds(int& startItem, int& startOffset, int& endItem, int& endOffset) const;
  // The selected text as plain text.
  QString GetSelText() const;
  // The item at the caret (the start of the selection), or -1 on an empty view.
  int GetCurrentItemNo() const;
  // The tag of the current item; "" when there is none.
  QString GetCurrentTag() const;
  // Makes an embedded control the current item (it becomes the selection). False when the
  // widget is not one of this view's controls.
  bool SelectControl(QWidget* control);
  // Selects the whole visual line that holds the caret.
  void SelectCurrentLine();
  // The embedded control of an item, or nullptr.
  QWidget* GetItemControl(int itemNo) const;

  // --- Checkpoints -------------------------------------------------------------------------

  // The first checkpoint whose tag equals `tag`, or -1.
  int FindCheckpointByTag(const QString& tag) const;
  // The first checkpoint, or -1 when the document has none.
  int GetFirstCheckpoint() const;
  // The checkpoint after `checkpoint`, or -1.
  int GetNextCheckpoint(int checkpoint) const;
  // Number of checkpoints.
  int GetCheckpointCount() const { return static_cast<int>(checkpoints_.size()); }
  // The checkpoint with number `no`, or -1 when there is none.
  int GetCheckpointByNo(int no) const;
  // The number of a checkpoint (checkpoints are their numbers here; kept for the callers' sake).
  int GetCheckpointNo(int checkpoint) const { return checkpoint; }
  // Tag and name of a checkpoint. These, and the three below, throw std::out_of_range for a
  // checkpoint that does not exist: asking for one is an error of the caller.
  QString GetCheckpointTag(int checkpoint) const;
  QString GetCheckpointName(int checkpoint) const;
  // The item a checkpoint sits on.
  int GetCheckpointItemNo(int checkpoint) const;
  // The vertical position of a checkpoint in document pixels (what ScrollTo takes).
  int GetCheckpointY(int checkpoint) const;
  int GetCheckpointYByNo(int no) const { return GetCheckpointY(no); }

  // --- Scrolling and background ------------------------------------------------------------

  // Scrolls so that document position `y` is at the top (as far as the scroll range allows).
  void ScrollTo(int y);
  // The vertical scroll position in document pixels.
  int GetVScrollPos() const;

  // The background picture and how it is drawn (tiled and scrolling with the text unless set).
  void SetBackgroundBitmap(const QPixmap& bitmap);
  QPixmap GetBackgroundBitmap() const { return background_; }
  void SetBackgroundStyle(BackgroundStyle style);
  BackgroundStyle GetBackgroundStyle() const { return backgroundStyle_; }

  // --- Options -----------------------------------------------------------------------------

  // Dragging a selection out of the view (off by default, as for the main note view).
  void SetDragOutAllowed(bool allowed) { dragOut_ = allowed; }
  // Lines scrolled per wheel notch (5).
  int WheelLines() const { return kWheelLines; }
  // Number of animated pictures currently playing.
  int RunningAnimationCount() const;

 signals:
  // A jump (link text or hot-spot picture) was clicked with the left button.
  void Jump(int jumpId);
  // A mouse button was released over the view; itemNo is -1 when no item is under the mouse.
  void RVMouseUp(Qt::MouseButton button, int itemNo);
  // Reported for each embedded control when a document is loaded (the action is not examined
  // by the reader; it installs its handlers on the control).
  void ControlAction(QWidget* control, int itemNo);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* e) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  static constexpr int kWheelLines = 5;
  struct Animation;

  void display(Document doc);
  void createControls();
  void placeControls();
  void startAnimations();
  void stopAnimations();
  void ensureLaidOut();
  void setHover(int itemNo);
  void paintBackground(QPainter& p);
  void paintMarks(QPainter& p);
  int positionOf(int itemNo, int offset) const;
  void locate(int position, bool preferEnd, int& itemNo, int& offset) const;
  QRectF itemRect(int itemNo) const;  // in document coordinates
  int checkpointItem(int checkpoint) const;
  QPoint scrollOffset() const;

  StyleSheet style_;
  Document doc_;
  ViewOptions options_;
  std::vector<ItemSpan> spans_;
  std::vector<int> jumps_;        // jump id → item
  std::vector<int> checkpoints_;  // checkpoint number → item
  std::vector<QWidget*> controls_;  // per item; nullptr for other items
  std::vector<int> controlItems_;   // the items that have one
  std::vector<int> markedParagraphs_;  // items starting a paragraph with a page break or a border
  std::vector<std::unique_ptr<Animation>> animations_;
  QPixmap background_;
  BackgroundStyle backgroundStyle_ = BackgroundStyle::TiledScrolling;
  int hoverItem_ = -1;
  int pressItem_ = -1;
  bool dragOut_ = false;
  Qt::CursorShape defaultCursor_ = Qt::IBeamCursor;
};

}  // namespace brenquil
