// Builds the window: its own settings, the frame, the list and the text area with the splitter
// between them, the book's tree in the list and the note views in the text area.
#include <QMenu>
#include <QSplitter>

#include "app/Unitmain.h"
#include "app/image_list.h"
#include "app/notice_line.h"
#include "book/reading_order.h"
#include "app/empty_hint.h"
#include "reading/note_export.h"
#include "reading/note_history.h"
#include "reading/reading_menu.h"
#include "reading/reading_place.h"
#include "reading/shortcuts.h"
#include "reading/view_look.h"
#include "search/book_search.h"
#include "ui/handler_guard.h"

namespace brenquil {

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
  skin_ = std::make_unique<SkinFrame>(this, frameHost, services_, startup_.schemeFolder, ImageList1, DrawLogo(),
                                      DrawStepGlyphs());
  skin_->addMenuItem("N4", "-");
  OPBBG = skin_->addMenuItem("OPBBG", tr("打开笔记库BBG"));
  connect(OPBBG, &QAction::triggered, this, Guarded([this] { OPBBGClick(); }));

  PanelMain = new TPanel(this, "PanelMain");
  PanelMain->setGeometry(41, 49, 889, 446);
  SetAlign(PanelMain, TAlign::alClient);
  Splitter1 = new QSplitter(Qt::Horizontal, PanelMain);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  Splitter1->setOpaqueResize(false);  // drawn as a line while dragging
  Splitter1->setChildrenCollapsible(false);
  SetAlign(Splitter1, TAlign::alClient);
  auto* panelList = new TPanel(Splitter1, "PanelList");
  auto* panelTxt = new TPanel(Splitter1, "PanelTxt");
  Splitter1->addWidget(panelList);
  Splitter1->addWidget(panelTxt);
  Splitter1->setStretchFactor(1, 1);

  BookWindow& bookHost = *this;
  book_ = std::make_unique<BookSession>(panelList, bookHost, ImageList1);
  NoteWindow& noteHost = *this;
  notes_ = std::make_unique<NoteView>(panelTxt, *book_, noteHost, services_);
  search_ = std::make_unique<BookSearch>(panelTxt, panelList, *book_, *notes_);
  search_->setAccent(skin_->accentColour());
  connect(skin_.get(), &SkinFrame::accentChanged, this, [this] { search_->setAccent(skin_->accentColour()); });

  // The search's items follow the window's own, in both modes.
  skin_->addMenuItem("N-search", "-");
  TMenuItem* find = skin_->addMenuItem("ExeFind", WithShortcut(tr("查找…"), KeyCommand::Find));
  find->Tag = 9;
  connect(find, &QAction::triggered, this, Guarded([this] { search_->openBar(); }));
  TMenuItem* filter = skin_->addMenuItem("ExeFilterTree", WithShortcut(tr("筛选目录…"), KeyCommand::FilterTree));
  filter->Tag = 9;
  connect(filter, &QAction::triggered, this, Guarded([this] { search_->openTreeFilter(); }));

  notice_ = new NoticeLine(panelTxt);
  const auto say = [this](const QString& text) { notice_->say(text); };
  history_ = std::make_unique<NoteHistory>(this, *book_, *notes_);
  order_ = std::make_unique<ReadingOrder>(*book_, *notes_);
  look_ = std::make_unique<ViewLook>(*notes_);
  place_ = std::make_unique<ReadingPlace>(this, *book_, *notes_, *look_, say);
  paper_ = std::make_unique<NoteExport>(this, *book_, *notes_, services_, say);
  emptyHint_ = new EmptyHint(panelTxt);
  emptyHint_->setAccent(skin_->accentColour());
  connect(skin_.get(), &SkinFrame::accentChanged, this, [this] { emptyHint_->setAccent(skin_->accentColour()); });
  connect(book_.get(), &BookSession::bookOpened, this, [this] { emptyHint_->showHint(false); });
  // Every key of the window, from the table of shortcuts.
  RegisterShortcuts(this, this, [this](KeyCommand command) {
    switch (command) {
      case KeyCommand::Find: search_->openBar(); break;
      case KeyCommand::NextHit: search_->stepHit(true); break;
      case KeyCommand::PreviousHit: search_->stepHit(false); break;
      case KeyCommand::FilterTree: search_->openTreeFilter(); break;
      case KeyCommand::Back: history_->back(); break;
      case KeyCommand::Forward: history_->forward(); break;
      case KeyCommand::NextEntry: order_->stepEntry(true); break;
      case KeyCommand::PreviousEntry: order_->stepEntry(false); break;
      case KeyCommand::ZoomIn: look_->zoomStep(1); break;
      case KeyCommand::ZoomOut: look_->zoomStep(-1); break;
      case KeyCommand::ZoomReset: look_->zoomStep(0); break;
      case KeyCommand::Dark: look_->setDark(!look_->dark()); break;
      case KeyCommand::Bookmark: place_->addBookmark(); break;
      case KeyCommand::Print: paper_->printNote(); break;
      case KeyCommand::Open: OPBBGClick(); break;
      case KeyCommand::Shortcuts: services_.dialogs->messageBox(tr("快捷键"), ShortcutList()); break;
      // The outline and the note read these keys themselves.
      case KeyCommand::OutlineArrows:
      case KeyCommand::PageOn: break;
    }
  });
  // The reading items in a submenu of their own: the menu stays as short as it can.
  QMenu* readingMenu = skin_->PopupMenuExeBookB()->addMenu(tr("阅读"));
  readingMenu->setObjectName("ReadingMenu");
  const auto item = [this, readingMenu](const char* name, const QString& caption, auto handler) {
    QAction* action = readingMenu->addAction(caption, this, Guarded(handler));
    action->setObjectName(name);
    return action;
  };
  QAction* dark = item("ExeDark", WithShortcut(tr("夜间阅读"), KeyCommand::Dark), [this] { look_->setDark(!look_->dark()); });
  dark->setCheckable(true);
  connect(look_.get(), &ViewLook::darkChanged, this, [this, dark](bool on) {
    dark->setChecked(on);
    setDarkList(on);
    skin_->setDark(on);
    search_->setDark(on);
    // The divider between the list and the note goes dark with them.
    QWidget* handle = Splitter1->handle(1);
    QPalette divider = handle->palette();
    divider.setColor(QPalette::Window, QColor(0x3a, 0x40, 0x4c));
    handle->setPalette(on ? divider : QPalette());
    handle->setAutoFillBackground(on);
  });
  // The frame's back and forward buttons: shown with a book, each enabled where there is a
  // place to go.
  NoteHistory& history = *history_;
  connect(skin_.get(), &SkinFrame::backClicked, this, Guarded([&history] { history.back(); }));
  connect(skin_.get(), &SkinFrame::forwardClicked, this, Guarded([&history] { history.forward(); }));
  connect(&history, &NoteHistory::changed, this,
          [this, &history] { skin_->enableStepButtons(history.canGoBack(), history.canGoForward()); });
  connect(book_.get(), &BookSession::bookOpened, this, [this] { skin_->showStepButtons(true); });
  connect(book_.get(), &BookSession::bookClosed, this, [this] { skin_->showStepButtons(false); });
  readingMenu->addMenu(place_->bookmarksMenu());
  readingMenu->addSeparator();
  item("ExeExportPdf", tr("导出为 PDF…"), [this] { paper_->exportPdf(false); });
  item("ExeExportBranchPdf", tr("导出本篇及下级为 PDF…"), [this] { paper_->exportPdf(true); });
  readingMenu->addSeparator();
  item("ExeForget", tr("忘记阅读位置"), [this] { place_->forgetReadingPositions(); });
  item("ExeShortcuts", WithShortcut(tr("快捷键一览"), KeyCommand::Shortcuts), [this] {
    services_.dialogs->messageBox(tr("快捷键"), ShortcutList());
  });

  // A right click in the note or in the outline: the reading commands.
  readingMenu_ = new ReadingMenu(this, *notes_, *book_, [this](const QString& text) { search_->findText(text); },
                                 {*history_, *look_, *place_, *paper_});

  panelTxt->OnResize = [this] { PanelTxtResize(); };
  PanelMain->OnResize = [this] { setListWidth(listWidth_); };
  // The splitter never drags the list below 80 pixels, though a book may set it smaller.
  connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos) { setListWidth(std::max(pos, 80)); });
}

}  // namespace brenquil
