// Wires controls and menu items to their handlers.
#include <QSplitter>
#include <QTreeView>

#include "app/Unitmain.h"
#include "book/locked_branches.h"
#include "book/popup_widgets.h"
#include "book/toc_model.h"
#include "richview/rich_view_edit.h"
#include "skin/frame_dragger.h"

namespace brenquil {

// Every control and menu item named here is dereferenced, so they must all exist before this runs.
// Each callback forwards to one of the window's own methods, which pass the work on to the part
// that owns it.
void TBrenquilExeBook::connectHandlers() {
  dragger_ = new FrameDragger(this);
  // The dragger's size check goes through FormCanResize, the same limit that setFormWidth and
  // setFormHeight apply to sizes from the command line.
  dragger_->OnCanResize = [this](int& newWidth, int& newHeight) { FormCanResize(newWidth, newHeight); };

  // Every frame picture, the icon, the title and the logo move the window.
  const auto moveSource = [this](const TMouseDown& press) { ImageTopCMouseDown(press); };
  for (TImage* source : {ImageTopL, ImageTopR, ImageTopC, ImageICO, ImageBrenquilBook, ImageLeftC, ImageLeftB,
                         ImageLeftT, ImageRightC, ImageRightB, ImageRightT, ImageBottomC, ImageBottomL, ImageBottomR})
    source->OnMouseDown = moveSource;
  LabelTiT->OnMouseDown = moveSource;
  // Only the top centre picture, the icon and the title maximise on a double click; the other
  // frame pictures only move the window.
  for (MouseHooks* doubleClickMaximises : std::initializer_list<MouseHooks*>{ImageTopC, ImageICO, LabelTiT})
    doubleClickMaximises->OnDblClick = [this] { SpeedButtonMaxClick(); };

  // Each grip resizes from the edges given beside it. Corners have two grips each: LabelTOPL and
  // LabelLT both carry the top and left edges, and likewise for the other three corners.
  const struct {
    TLabel* grip;
    Qt::Edges edges;
  } grips[] = {{LabelTOPC, Qt::TopEdge},
               {LabelTOPL, Qt::TopEdge | Qt::LeftEdge},
               {LabelLT, Qt::TopEdge | Qt::LeftEdge},
               {LabelTOPR, Qt::TopEdge | Qt::RightEdge},
               {LabelRT, Qt::TopEdge | Qt::RightEdge},
               {LabelL, Qt::LeftEdge},
               {LabelR, Qt::RightEdge},
               {LabelBottomL, Qt::BottomEdge | Qt::LeftEdge},
               {LabelLB, Qt::BottomEdge | Qt::LeftEdge},
               {LabelBottomC, Qt::BottomEdge},
               {LabelBottomR, Qt::BottomEdge | Qt::RightEdge},
               {LabelRB, Qt::BottomEdge | Qt::RightEdge}};
  for (const auto& g : grips) {
    // A capture list takes only a name, so the edges are copied into a local first, and each
    // lambda keeps its own copy after the loop ends.
    const Qt::Edges edges = g.edges;
    g.grip->OnMouseDown = [this, edges](const TMouseDown& press) { gripMouseDown(press, edges); };
  }

  connect(SpeedButtonMin, &QToolButton::clicked, this, [this] { SpeedButtonMinClick(); });
  connect(SpeedButtonMax, &QToolButton::clicked, this, [this] { SpeedButtonMaxClick(); });
  connect(SpeedButtonClose, &QToolButton::clicked, this, [this] { SpeedButtonCloseClick(); });
  connect(BrenquilBook, &QToolButton::clicked, this, [this] { BrenquilBookClick(); });
  connect(ButtonBLTFV, &QToolButton::clicked, this, [this] { ButtonBLTFVClick(); });

  // Each frame-picture menu item is paired with the picture it changes. Item and picture are
  // captured by value, so every connection keeps its own pair.
  const struct {
    TMenuItem* item;
    TImage* picture;
  } pictureCommands[] = {{ExeIco, ImageICO},      {ExeTL, ImageTopL},    {ExeTC, ImageTopC},    {ExeTR, ImageTopR},
                         {ExeBL, ImageBottomL},   {ExeBC, ImageBottomC}, {ExeBR, ImageBottomR}, {ExeLT, ImageLeftT},
                         {ExeLC, ImageLeftC},     {ExeLB, ImageLeftB},   {ExeRT, ImageRightT},  {ExeRC, ImageRightC},
                         {ExeRB, ImageRightB}};
  for (const auto& c : pictureCommands) {
    TMenuItem* item = c.item;
    TImage* picture = c.picture;
    connect(item, &QAction::triggered, this, [this, item, picture] { changeFramePicture(item, picture); });
  }
  // These twelve items share one handler, which receives the triggering item as its sender.
  for (TMenuItem* item : {ExeTLw, ExeTRw, ExeTW, ExeBLw, ExeBRw, ExeBW, ExeLTw, ExeLBw, ExeLW, ExeRTw, ExeRBw, ExeRW})
    connect(item, &QAction::triggered, this, [this, item] { ExeTWClick(item); });
  // The same pattern serves the two background items, again passing the item as sender.
  for (TMenuItem* item : {ExeLisBJ, ExeTxtBJ})
    connect(item, &QAction::triggered, this, [this, item] { ExeLisBJClick(item); });
  connect(ClAllTu, &QAction::triggered, this, [this] { ClAllTuClick(); });
  connect(ExeOpenFN, &QAction::triggered, this, [this] { ExeOpenFNClick(); });
  connect(ExeSaveFN, &QAction::triggered, this, [this] { ExeSaveFNClick(); });
  connect(OPBBG, &QAction::triggered, this, [this] { OPBBGClick(); });
  LabelTiT->setContextMenuPolicy(Qt::NoContextMenu);  // the mouse-down handler opens the menu

  // The tree: clicks show notes; a locked entry shows its note before it may expand.
  tocModel_->isExpanded = [this](const QModelIndex& i) { return ListTree->isExpanded(i); };
  tocModel_->isSelected = [this](const QModelIndex& i) { return ListTree->selectionModel()->isSelected(i); };
  connect(ListTree, &QTreeView::clicked, this, [this] { ListTreeClick(); });
  connect(ListTree, &QTreeView::expanded, tocModel_, &TocModel::refreshDecoration);
  // The gate is given ListTreeExpanding, which forwards to book_->ListTreeExpanding, as its
  // question for a node about to expand.
  branchGate_ =
      new LockedBranchGate(ListTree, tocModel_, [this](const QModelIndex& i) { return ListTreeExpanding(i); });
  connect(ListTree, &QTreeView::collapsed, tocModel_, &TocModel::refreshDecoration);
  connect(ListTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& on, const QItemSelection& off) {
            // Both the newly selected and the deselected indexes are refreshed, so an entry that
            // loses the selection has its picture redrawn too.
            for (const QModelIndex& i : on.indexes()) tocModel_->refreshDecoration(i);
            for (const QModelIndex& i : off.indexes()) tocModel_->refreshDecoration(i);
          });

  connect(TxtEdit, &RichViewEdit::Jump, this, [this](int id) { TxtEditJump(id); });
  connect(TxtEdit, &RichViewEdit::RVMouseUp, this, [this](Qt::MouseButton b, int item) { TxtEditRVMouseUp(b, item); });
  // The integer argument of ControlAction is dropped; only the control is passed on.
  connect(TxtEdit, &RichViewEdit::ControlAction, this, [this](QWidget* control, int) { TxtEditControlAction(control); });

  PanelTxt->OnResize = [this] { PanelTxtResize(); };
  PanelMainBLT->OnResize = [this] { PanelMainBLTResize(); };
  // Reapplying the stored width on each resize of the main panel keeps the list fixed while the
  // text side absorbs the change. For example, a splitter 600 wide with a 5 pixel handle and a
  // list of 228 leaves 367 for the text. While the splitter's width is zero, setListWidth only
  // stores the value.
  PanelMain->OnResize = [this] { setListWidth(listWidth_); };
  // The helper is created here and not kept in any field of the window.
  new PopupPanelMouse(PanelMainBLT, LabelCap);

  // The splitter never drags the list below 80 pixels, though a book may set it smaller.
  connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos) { setListWidth(std::max(pos, 80)); });
}

}  // namespace brenquil
