// Builds the window: its own settings, the frame (SkinFrame), the list and text area with the
// splitter between them, the tree and the note views, and wires them to their handlers.
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include "app/Unitmain.h"
#include "app/image_list.h"
#include "book/locked_branches.h"
#include "book/popup_widgets.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "ui/fonts.h"

namespace brenquil {
namespace {

template <typename T, typename... Args>
T* make(QWidget* parent, const char* name, TAlign align, QRect geometry, Args&&... args) {
  T* c = new T(parent, name, std::forward<Args>(args)...);
  c->setGeometry(geometry);
  SetAlign(c, align);
  return c;
}

}  // namespace

void TBrenquilExeBook::buildControls() {
  setObjectName("BrenquilExeBook");
  setWindowFlag(Qt::FramelessWindowHint);
  resize(971, 536);
  QFont font;
  font.setFamilies({"MS Sans Serif", "DejaVu Sans", "Noto Sans CJK SC"});
  font.setPixelSize(11);
  setFont(font);
  setAcceptDrops(true);

  SkinWindow& frameHost = *this;
  skin_ = std::make_unique<SkinFrame>(this, frameHost, services_, startup_.schemeFolder, ImageList1, DrawLogo());
  skin_->addMenuItem("N4", "-");
  OPBBG = skin_->addMenuItem("OPBBG", QString::fromUtf8("打开笔记库BBG"));

  PanelMain = make<TPanel>(this, "PanelMain", TAlign::alClient, {41, 49, 889, 446});
  Splitter1 = new QSplitter(Qt::Horizontal, PanelMain);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  Splitter1->setOpaqueResize(false);  // drawn as a line while dragging
  Splitter1->setChildrenCollapsible(false);
  SetAlign(Splitter1, TAlign::alClient);
  PanelList = new TPanel(Splitter1, "PanelList");
  PanelTxt = new TPanel(Splitter1, "PanelTxt");
  Splitter1->addWidget(PanelList);
  Splitter1->addWidget(PanelTxt);
  Splitter1->setStretchFactor(1, 1);

  ListTree = new QTreeView(PanelList);
  ListTree->setObjectName("ListTree");
  SetAlign(ListTree, TAlign::alClient);
  ListTree->setFont(SongFont(12));
  ListTree->setHeaderHidden(true);
  ListTree->setUniformRowHeights(true);  // keeps books with 100,000 entries fast
  ListTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListTree->setExpandsOnDoubleClick(true);
  ListTree->setIconSize({16, 16});
  tocModel_ = new TocModel(this, ImageList1);
  ListTree->setModel(tocModel_);

  TxtEdit = new RichViewEdit(PanelTxt);
  TxtEdit->setObjectName("TxtEdit");
  SetAlign(TxtEdit, TAlign::alClient);

  PanelMainBLT = make<TPanel>(PanelTxt, "PanelMainBLT", TAlign::alNone, {256, 1, 300, 220});
  PanelMainBLT->setAutoFillBackground(true);
  QPalette bltPalette = PanelMainBLT->palette();
  bltPalette.setColor(QPalette::Window, QColor(166, 210, 255));  // colour 16765606
  PanelMainBLT->setPalette(bltPalette);
  PanelMainBLT->hide();
  LabelCap = make<TLabel>(PanelMainBLT, "LabelCap", TAlign::alTop, {0, 0, 300, 22});
  LabelCap->setAlignment(Qt::AlignCenter);
  LabelCap->setFont(SongFont(14));
  TxtEditBLT = new RichViewEdit(PanelMainBLT);
  TxtEditBLT->setObjectName("TxtEditBLT");
  TxtEditBLT->setGeometry(0, 22, 300, 198);
  SetAlign(TxtEditBLT, TAlign::alClient);
  TxtEditBLT->setFrameShape(QFrame::NoFrame);
  TxtEditBLT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TxtEditBLT->SetDragOutAllowed(true);  // only the main note view keeps its text in
  ButtonBLTFV = make<TSpeedButton>(PanelMainBLT, "ButtonBLTFV", TAlign::alNone, {273, 1, 19, 19});
  ButtonBLTFV->setText("X");
  QFont verdana("Verdana");
  verdana.setPixelSize(14);
  ButtonBLTFV->setFont(verdana);
  ButtonBLTFV->raise();
}

void TBrenquilExeBook::connectHandlers() {
  connect(ButtonBLTFV, &QToolButton::clicked, this, [this] { ButtonBLTFVClick(); });
  connect(OPBBG, &QAction::triggered, this, [this] { OPBBGClick(); });

  // The tree: clicks show notes; a locked entry shows its note before it may expand.
  tocModel_->isExpanded = [this](const QModelIndex& i) { return ListTree->isExpanded(i); };
  tocModel_->isSelected = [this](const QModelIndex& i) { return ListTree->selectionModel()->isSelected(i); };
  connect(ListTree, &QTreeView::clicked, this, [this] { ListTreeClick(); });
  connect(ListTree, &QTreeView::expanded, tocModel_, &TocModel::refreshDecoration);
  branchGate_ =
      new LockedBranchGate(ListTree, tocModel_, [this](const QModelIndex& i) { return ListTreeExpanding(i); });
  connect(ListTree, &QTreeView::collapsed, tocModel_, &TocModel::refreshDecoration);
  connect(ListTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& on, const QItemSelection& off) {
            for (const QModelIndex& i : on.indexes()) tocModel_->refreshDecoration(i);
            for (const QModelIndex& i : off.indexes()) tocModel_->refreshDecoration(i);
          });

  connect(TxtEdit, &RichViewEdit::Jump, this, [this](int id) { TxtEditJump(id); });
  connect(TxtEdit, &RichViewEdit::RVMouseUp, this, [this](Qt::MouseButton b, int item) { TxtEditRVMouseUp(b, item); });
  connect(TxtEdit, &RichViewEdit::ControlAction, this, [this](QWidget* control, int) { TxtEditControlAction(control); });

  PanelTxt->OnResize = [this] { PanelTxtResize(); };
  PanelMainBLT->OnResize = [this] { PanelMainBLTResize(); };
  PanelMain->OnResize = [this] { setListWidth(listWidth_); };
  new PopupPanelMouse(PanelMainBLT, LabelCap);

  // The splitter never drags the list below 80 pixels, though a book may set it smaller.
  connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos) { setListWidth(std::max(pos, 80)); });
}

void TBrenquilExeBook::setListBackground(const QImage& picture) {
  listBackground_ = picture;
  QPalette p = ListTree->viewport()->palette();
  p.setBrush(QPalette::Base, picture.isNull() ? QBrush(palette().color(QPalette::Base)) : QBrush(picture));
  ListTree->viewport()->setPalette(p);
  ListTree->viewport()->update();
}

}  // namespace brenquil
