// Builds the controls of the window with their names, parents, alignment and design geometry.
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include "app/Unitmain.h"
#include "app/image_list.h"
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

TLabel* grip(QWidget* parent, const char* name, QRect geometry, Qt::CursorShape cursor) {
  TLabel* l = make<TLabel>(parent, name, TAlign::alNone, geometry);
  l->setCursor(cursor);
  return l;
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

  PanelTop = make<TPanel>(this, "PanelTop", TAlign::alTop, {0, 0, 971, 49});
  ImageTopL = make<TImage>(PanelTop, "ImageTopL", TAlign::alLeft, {0, 0, 137, 49});
  ImageTopR = make<TImage>(PanelTop, "ImageTopR", TAlign::alRight, {834, 0, 137, 49});
  ImageTopC = make<TImage>(PanelTop, "ImageTopC", TAlign::alClient, {137, 0, 697, 49});
  ImageICO = make<TImage>(PanelTop, "ImageICO", TAlign::alNone, {16, 4, 33, 33}, false);
  LabelTiT = make<TLabel>(PanelTop, "LabelTiT", TAlign::alNone, {66, 8, 0, 16});
  LabelTiT->setFont(SongFont(16, true));
  LabelTiT->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  ImageBrenquilBook = make<TImage>(PanelTop, "ImageBrenquilBook", TAlign::alNone, {409, 5, 150, 16}, false);
  ImageBrenquilBook->setAttribute(Qt::WA_TranslucentBackground);
  BrenquilBook = make<TSpeedButton>(PanelTop, "BrenquilBook", TAlign::alNone, {400, 5, 151, 17});
  BrenquilBook->setStyleSheet("QToolButton { background: transparent; border: none; }");
  SpeedButtonMin = make<TSpeedButton>(PanelTop, "SpeedButtonMin", TAlign::alNone, {904, 4, 19, 19});
  SpeedButtonMax = make<TSpeedButton>(PanelTop, "SpeedButtonMax", TAlign::alNone, {924, 4, 19, 19});
  SpeedButtonClose = make<TSpeedButton>(PanelTop, "SpeedButtonClose", TAlign::alNone, {943, 4, 19, 19});
  LabelTOPC = grip(PanelTop, "LabelTOPC", {50, 0, 267, 5}, Qt::SizeVerCursor);
  LabelTOPL = grip(PanelTop, "LabelTOPL", {0, 0, 50, 5}, Qt::SizeFDiagCursor);
  LabelTOPR = grip(PanelTop, "LabelTOPR", {704, 0, 50, 5}, Qt::SizeBDiagCursor);
  LabelLT = grip(PanelTop, "LabelLT", {0, 5, 5, 100}, Qt::SizeFDiagCursor);
  LabelRT = grip(PanelTop, "LabelRT", {816, 5, 5, 100}, Qt::SizeBDiagCursor);

  PanelBottom = make<TPanel>(this, "PanelBottom", TAlign::alBottom, {0, 495, 971, 41});
  ImageBottomL = make<TImage>(PanelBottom, "ImageBottomL", TAlign::alLeft, {0, 0, 137, 41});
  ImageBottomR = make<TImage>(PanelBottom, "ImageBottomR", TAlign::alRight, {834, 0, 137, 41});
  ImageBottomC = make<TImage>(PanelBottom, "ImageBottomC", TAlign::alClient, {137, 0, 697, 41});
  LabelBottomL = grip(PanelBottom, "LabelBottomL", {0, 32, 50, 5}, Qt::SizeBDiagCursor);
  LabelBottomR = grip(PanelBottom, "LabelBottomR", {560, 32, 50, 5}, Qt::SizeFDiagCursor);
  LabelBottomC = grip(PanelBottom, "LabelBottomC", {50, 40, 267, 5}, Qt::SizeVerCursor);
  LabelLB = grip(PanelBottom, "LabelLB", {0, 0, 5, 100}, Qt::SizeBDiagCursor);
  LabelRB = grip(PanelBottom, "LabelRB", {500, 0, 5, 100}, Qt::SizeFDiagCursor);

  PanelLeft = make<TPanel>(this, "PanelLeft", TAlign::alLeft, {0, 49, 41, 446});
  ImageLeftT = make<TImage>(PanelLeft, "ImageLeftT", TAlign::alTop, {0, 0, 41, 97});
  ImageLeftB = make<TImage>(PanelLeft, "ImageLeftB", TAlign::alBottom, {0, 352, 41, 94});
  ImageLeftC = make<TImage>(PanelLeft, "ImageLeftC", TAlign::alClient, {0, 97, 41, 255});
  LabelL = grip(PanelLeft, "LabelL", {0, 0, 5, 100}, Qt::SizeHorCursor);

  PanelRight = make<TPanel>(this, "PanelRight", TAlign::alRight, {930, 49, 41, 446});
  ImageRightT = make<TImage>(PanelRight, "ImageRightT", TAlign::alTop, {0, 0, 41, 94});
  ImageRightB = make<TImage>(PanelRight, "ImageRightB", TAlign::alBottom, {0, 352, 41, 94});
  ImageRightC = make<TImage>(PanelRight, "ImageRightC", TAlign::alClient, {0, 94, 41, 258});
  LabelR = grip(PanelRight, "LabelR", {0, 0, 5, 100}, Qt::SizeHorCursor);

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

  for (TImage* picture : {ImageTopL, ImageTopR, ImageTopC, ImageBottomL, ImageBottomR, ImageBottomC, ImageLeftT,
                          ImageLeftB, ImageLeftC, ImageRightT, ImageRightB, ImageRightC})
    picture->lower();
  for (QWidget* top : {static_cast<QWidget*>(ImageICO), static_cast<QWidget*>(LabelTiT),
                       static_cast<QWidget*>(ImageBrenquilBook), static_cast<QWidget*>(BrenquilBook)})
    top->raise();
  for (TLabel* g : {LabelTOPC, LabelTOPL, LabelTOPR, LabelLT, LabelRT, LabelL, LabelR, LabelBottomL, LabelBottomR,
                    LabelBottomC, LabelLB, LabelRB})
    g->raise();
}

void TBrenquilExeBook::buildMenu() {
  PopupMenuExeBookB = new QMenu(this);
  PopupMenuExeBookB->setObjectName("PopupMenuExeBookB");
  PopupMenuExeBookB->setSeparatorsCollapsible(false);
  struct Entry {
    TMenuItem** field;
    const char* name;
    const char* caption;
  };
  const Entry entries[] = {
      {&ExeIco, "ExeIco", "改变图标"},           {&LodWC, "LodWC", "-"},
      {&ExeTL, "ExeTL", "改变上侧左图"},         {&ExeTC, "ExeTC", "改变上侧中图"},
      {&ExeTR, "ExeTR", "改变上侧右图"},         {&ExeTLw, "ExeTLw", "设置上侧左图宽度"},
      {&ExeTRw, "ExeTRw", "设置上侧右图宽度"},   {&ExeTW, "ExeTW", "设置上侧整体高度"},
      {&MM1, "MM1", "-"},                        {&ExeBL, "ExeBL", "改变下侧左图"},
      {&ExeBC, "ExeBC", "改变下侧中图"},         {&ExeBR, "ExeBR", "改变下侧右图"},
      {&ExeBLw, "ExeBLw", "设置下侧左图宽度"},   {&ExeBRw, "ExeBRw", "设置下侧右图宽度"},
      {&ExeBW, "ExeBW", "设置下侧整体高度"},     {&N6, "N6", "-"},
      {&ExeLT, "ExeLT", "改变左侧上图"},         {&ExeLC, "ExeLC", "改变左侧中图"},
      {&ExeLB, "ExeLB", "改变左侧下图"},         {&ExeLTw, "ExeLTw", "设置左侧上图高度"},
      {&ExeLBw, "ExeLBw", "设置左侧下图高度"},   {&ExeLW, "ExeLW", "设置左侧整体宽度"},
      {&N10, "N10", "-"},                        {&ExeRT, "ExeRT", "改变右侧上图"},
      {&ExeRC, "ExeRC", "改变右侧中图"},         {&ExeRB, "ExeRB", "改变右侧下图"},
      {&ExeRTw, "ExeRTw", "设置右侧上图高度"},   {&ExeRBw, "ExeRBw", "设置右侧下图高度"},
      {&ExeRW, "ExeRW", "设置右侧整体宽度"},     {&N5, "N5", "-"},
      {&ExeLisBJ, "ExeLisBJ", "改变列表背景图"}, {&ExeTxtBJ, "ExeTxtBJ", "改变正文背景图"},
      {&N3, "N3", "-"},                          {&ClAllTu, "ClAllTu", "清除所有图"},
      {&ExeOpenFN, "ExeOpenFN", "打开界面方案..."}, {&ExeSaveFN, "ExeSaveFN", "保存此界面方案"},
      {&N4, "N4", "-"},                          {&OPBBG, "OPBBG", "打开笔记库BBG"},
  };
  for (const Entry& e : entries) {
    *e.field = new TMenuItem(PopupMenuExeBookB, e.name, QString::fromUtf8(e.caption));
    PopupMenuExeBookB->addAction(*e.field);
  }
}

QList<TMenuItem*> TBrenquilExeBook::menuItems() const {
  QList<TMenuItem*> items;
  for (QAction* a : PopupMenuExeBookB->actions())
    if (auto* item = qobject_cast<TMenuItem*>(a)) items.push_back(item);
  return items;
}

void TBrenquilExeBook::buildImageList() {
  ImageList1 = DrawImageList();
  ImageBrenquilBook->setPicture(DrawLogo());
}

}  // namespace brenquil
