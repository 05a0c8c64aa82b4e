// The note views and the pop-up note panel: building them, their handlers, their background.
#include "book/note_view.h"

#include "book/book_session.h"
#include "book/popup_widgets.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "ui/archive_component.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/vcl_controls.h"

namespace brenquil {

// The controls are built before the connections because these need TxtEdit_, ButtonBLTFV_ and
// PanelMainBLT_ to exist. The titleShown hook lets the shared table model ask this view's
// visibility rule which titles to show.
NoteView::NoteView(QWidget* textPanel, BookSession& book, NoteWindow& window, const Services& services)
    : book_(book), window_(window), services_(services), textPanel_(textPanel) {
  SetUpArchiveComponent(CKuFNTem_, "CKuFNTem");
  buildControls(textPanel);
  connect(TxtEdit_, &RichViewEdit::Jump, this, [this](int id) { TxtEditJump(id); });
  connect(TxtEdit_, &RichViewEdit::RVMouseUp, this,
          [this](Qt::MouseButton b, int item) { TxtEditRVMouseUp(b, item); });
  connect(TxtEdit_, &RichViewEdit::ControlAction, this, [this](QWidget* control, int) { TxtEditControlAction(control); });
  connect(ButtonBLTFV_, &QToolButton::clicked, this, Guarded([this] { ButtonBLTFVClick(); }));
  PanelMainBLT_->OnResize = [this] { PanelMainBLTResize(); };
  // Created after buildControls so that it finds TxtEditBLT_ inside the panel and takes the
  // panel's light blue palette as its unmapped colours. It is parented to the panel, which owns
  // it.
  new PopupPanelMouse(PanelMainBLT_, LabelCap_);
  // The tree shows a title only where the rule lets it.
  book_.tocModel()->titleShown = [this](int node) { return visibility()->titleShown(static_cast<std::size_t>(node)); };
}

// Clearing the hook makes the model show every title again instead of calling into a destroyed
// view.
NoteView::~NoteView() { book_.tocModel()->titleShown = nullptr; }

void NoteView::buildControls(QWidget* textPanel) {
  TxtEdit_ = new RichViewEdit(textPanel);
  TxtEdit_->setObjectName("TxtEdit");
  SetAlign(TxtEdit_, TAlign::alClient);

  PanelMainBLT_ = new TPanel(textPanel, "PanelMainBLT");
  PanelMainBLT_->setGeometry(256, 1, 300, 220);
  PanelMainBLT_->setAutoFillBackground(true);
  QPalette bltPalette = PanelMainBLT_->palette();
  bltPalette.setColor(QPalette::Window, QColor(166, 210, 255));  // colour 16765606
  PanelMainBLT_->setPalette(bltPalette);
  PanelMainBLT_->hide();
  LabelCap_ = new TLabel(PanelMainBLT_, "LabelCap");
  LabelCap_->setGeometry(0, 0, 300, 22);
  SetAlign(LabelCap_, TAlign::alTop);
  LabelCap_->setAlignment(Qt::AlignCenter);
  LabelCap_->setFont(SongFont(14));
  TxtEditBLT_ = new RichViewEdit(PanelMainBLT_);
  TxtEditBLT_->setObjectName("TxtEditBLT");
  // The caption takes the top 22 pixels and the view the remaining 198 of the panel's 220.
  TxtEditBLT_->setGeometry(0, 22, 300, 198);
  SetAlign(TxtEditBLT_, TAlign::alClient);
  TxtEditBLT_->setFrameShape(QFrame::NoFrame);
  TxtEditBLT_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TxtEditBLT_->SetDragOutAllowed(true);  // only the main note view keeps its text in
  ButtonBLTFV_ = new TSpeedButton(PanelMainBLT_, "ButtonBLTFV");
  // Starts near the top right of the 300-wide panel; PanelMainBLTResize then keeps it 7 pixels
  // from the right edge, at 300 − 19 − 7 = 274.
  ButtonBLTFV_->setGeometry(273, 1, 19, 19);
  ButtonBLTFV_->setText("X");
  QFont verdana("Verdana");
  verdana.setPixelSize(14);
  ButtonBLTFV_->setFont(verdana);
  // Raised so that it stays above the view that fills the panel.
  ButtonBLTFV_->raise();
}

void NoteView::setTextBackground(const QImage& picture) {
  // A null picture becomes an empty pixmap, which removes the background from both views.
  const QPixmap bitmap = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
  TxtEdit_->SetBackgroundBitmap(bitmap);
  TxtEditBLT_->SetBackgroundBitmap(bitmap);
}

// Keeps the shown pop-up 20 pixels from the right of the text panel; in an 800-wide panel, a
// 300-wide pop-up goes to x 480, y 2.
void NoteView::PanelTxtResize() {
  if (PanelMainBLT_->isHidden()) return;
  PanelMainBLT_->move(textPanel_->width() - PanelMainBLT_->width() - 20, 2);
  ButtonBLTFV_->move(PanelMainBLT_->width() - ButtonBLTFV_->width() - 7, ButtonBLTFV_->y());
}

void NoteView::ButtonBLTFVClick() { PanelMainBLT_->hide(); }

// Lays out the caption and view again for the new size, then puts the close button back at the
// right and above the view.
void NoteView::PanelMainBLTResize() {
  if (PanelMainBLT_->isHidden()) return;
  AlignControls(PanelMainBLT_);
  ButtonBLTFV_->move(PanelMainBLT_->width() - ButtonBLTFV_->width() - 7, ButtonBLTFV_->y());
  ButtonBLTFV_->raise();
}

}  // namespace brenquil
