// Start-up, the command line, dropped files, the window's size and title, the password and
// message boxes, and shutdown.
#include "app/Unitmain.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTimer>
#include <QWindow>

#include "app/exception_text.h"
#include "app/image_list.h"
#include "app/notice_line.h"
#include "app/platform/archive_dialogs_adapter.h"
#include "archive/failure_reporter.h"
#include "book/core/book_offset.h"
#include "base/text_util.h"
#include "book/reading_order.h"
#include "app/empty_hint.h"
#include "reading/note_export.h"
#include "reading/note_history.h"
#include "reading/reading_place.h"
#include "reading/view_look.h"
#include "search/book_search.h"
#include "brenquil/settings.h"
#include "skin/core/frame_layout.h"

namespace brenquil {
namespace {
// How soon a drop that waits for a note display looks again; a display takes a few
// milliseconds, unless it waits for a password.
constexpr int kDropRetryMilliseconds = 50;

// An archive that fails to close in its destructor says so on the notice line. Reports may
// come from any thread that drops an archive, so the line is told through the event loop;
// a report that arrives after the line is gone is dropped with it.
class NoticeLineReporter final : public FailureReporter {
 public:
  explicit NoticeLineReporter(NoticeLine* line) : line_(line) {}
  void reportFailure(const std::string& what, const std::exception* why) override {
    QString text = QFile::decodeName(QByteArray::fromStdString(what));
    if (why) text += ": " + ExceptionText(*why);
    QMetaObject::invokeMethod(line_, [line = line_, text] { line->say(text); }, Qt::QueuedConnection);
  }

 private:
  NoticeLine* line_;
};
}  // namespace

TBrenquilExeBook::TBrenquilExeBook(const Services& services, const StartupInfo& startup, QWidget* parent)
    : QWidget(parent), ImageList1(DrawImageList()), services_(services), startup_(startup) {
  buildControls();
  archiveDialogs_ = std::make_unique<ArchiveDialogsAdapter>(services_.dialogs);
  SetArchiveDialogs(archiveDialogs_.get());
  failureReporter_ = std::make_unique<NoticeLineReporter>(notice_);
  SetFailureReporter(failureReporter_.get());
  skin_->applyBuiltInLook();

  const FrameSize size = StartupWindowSize(services_.windowSystem->primaryWorkArea().width());
  setFormWidth(size.width);
  setFormHeight(size.height);
  setListWidth(DefaultListWidth(width()));
  // As a form's creation handler does: a failure is shown and the window goes on with what
  // was applied, so a damaged default scheme or program file never stops the reader.
  try {
    FormCreate();
  } catch (const std::exception& e) {
    services_.dialogs->showError(ExceptionText(e));
  }
}

TBrenquilExeBook::~TBrenquilExeBook() {
  FormDestroy();
  if (GetArchiveDialogs() == archiveDialogs_.get()) SetArchiveDialogs(nullptr);
  // Archives the window's parts still hold close after this, with no line left to say it on.
  if (GetFailureReporter() == failureReporter_.get()) SetFailureReporter(nullptr);
}

void TBrenquilExeBook::FormCreate() {
  const AppendedBook appended = LocateAppendedBook(startup_.programPath.toStdString());
  if (appended.offset != 0) {
    bookMode_ = true;
    // Read in place: the archive sees only the book's bytes, whatever its size.
    const std::string program = startup_.programPath.toStdString();
    const auto openBook = [program, appended]() -> std::unique_ptr<TStream> {
      return std::make_unique<TReadOnlyFileStream>(program, appended.offset, appended.size);
    };
    book_->setBookStream(openBook(), openBook);
    setApplicationTitle(QFileInfo(startup_.programPath).completeBaseName());
    skin_->menuItem("ExeOpenFN")->Tag = 9;
    OPBBG->Tag = 9;
    connect(skin_->PopupMenuExeBookB(), &QMenu::aboutToShow, this, &TBrenquilExeBook::PopupMenuExeBookBPopup);
  } else {
    LoadInterfaceScheme(startup_.defaultScheme, nullptr);
  }
}

void TBrenquilExeBook::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  QRect frame = geometry();
  frame.moveCenter(services_.windowSystem->primaryWorkArea().center());
  move(frame.topLeft());  // opens centred on the desktop
  FormShow();
}

void TBrenquilExeBook::FormShow() {
  place_->setStateFolder(startup_.arguments.contains("--no-remember") ? QString() : startup_.stateFolder);
  LoadBook();
  QString note;  // --note ID or --note "Title/Sub title"
  for (qsizetype i = 0; i < startup_.arguments.size(); ++i) {
    const QString& argument = startup_.arguments[i];
    if (argument == "--note" && i + 1 < startup_.arguments.size()) {
      note = startup_.arguments[++i];
      continue;
    }
    const QFileInfo file(argument);
    const QString suffix = "." + file.suffix().toLower();
    if ((suffix == ".bbg" || suffix == ".fce") && (!file.isFile() || !file.isReadable())) {
      sayWhy((file.exists() ? tr("无法读取：%1") : tr("找不到文件：%1")).arg(argument));
      continue;
    }
    if (file.isFile()) {
      const QString ext = "." + file.suffix().toLower();
      if (ext == ".bbg") {
        OpenLibraryFile(argument);
      } else if (ext == ".fce") {
        ClAllTuClick();
        LoadInterfaceScheme(argument, nullptr);
      }
    } else if (argument.startsWith("w=")) {
      if (const auto w = ParseInt(argument.mid(2).toStdString())) setFormWidth(*w);
      if (listWidth() != 1) setListWidth(DefaultListWidth(width()));
    } else if (argument.startsWith("h=")) {
      if (const auto h = ParseInt(argument.mid(2).toStdString())) setFormHeight(*h);
    }
  }
  if (!note.isEmpty() && book_->isOpen() && !place_->openAt(note))
    ShowTextMessage(tr("找不到笔记：%1").arg(note));
  emptyHint_->showHint(!book_->isOpen());
}

void TBrenquilExeBook::sayWhy(const QString& text) { notice_->say(text); }

QLabel* TBrenquilExeBook::noticeLine() const { return notice_; }

void TBrenquilExeBook::DropFiles(const QStringList& paths) {
  // A library dropped while a note is shown would replace the book under it: the drop waits.
  if (notes_->NoteLoading()) {
    QTimer::singleShot(kDropRetryMilliseconds, this, [this, paths] { DropFiles(paths); });
    return;
  }
  for (const QString& path : paths) {
    const QString ext = "." + QFileInfo(path).suffix().toLower();
    if (ext == ".bbg") {
      OpenLibraryFile(path);
      return;
    }
    if (ext == ".fce") {
      ClAllTuClick();
      LoadInterfaceScheme(path, nullptr);
      return;
    }
  }
}

void TBrenquilExeBook::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TBrenquilExeBook::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  DropFiles(paths);
}

void TBrenquilExeBook::FormDestroy() { book_->closeBook(); }

void TBrenquilExeBook::BrenquilBookClick() { services_.shell->open(QString::fromUtf8(settings::kMakerUrl)); }

void TBrenquilExeBook::setFormWidth(int w) {
  int h = height();
  FormCanResize(w, h);
  resize(w, h);
}

void TBrenquilExeBook::setFormHeight(int h) {
  int w = width();
  FormCanResize(w, h);
  resize(w, h);
}

void TBrenquilExeBook::setWindowWidth(int w) {
  setFormWidth(w);
  setFormHeight(width() / 16 * 9);
}

void TBrenquilExeBook::setApplicationTitle(const QString& title) {
  applicationTitle_ = title;
  QGuiApplication::setApplicationDisplayName(title);
}

void TBrenquilExeBook::showApplicationTitle() {
  setWindowTitle(applicationTitle_);
  skin_->setTitle(applicationTitle_);
  skin_->layoutFrame();
}

// The list keeps its width when the window resizes, as a left-aligned panel does.
void TBrenquilExeBook::setListWidth(int w) {
  listWidth_ = std::max(0, w);
  const int total = Splitter1->width();
  if (total > 0) Splitter1->setSizes({listWidth_, std::max(0, total - listWidth_ - Splitter1->handleWidth())});
}

void TBrenquilExeBook::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls(this);
  skin_->layoutFrame();
}

void TBrenquilExeBook::OPBBGClick() {
  const auto path = services_.dialogs->openFile(OPBBG->text(), "BBG|*.bbg", QString());
  if (path) OpenLibraryFile(*path);
}

void TBrenquilExeBook::OpenLibraryFile(const QString& path) {
  setListWidth(DefaultListWidth(width()));
  setApplicationTitle(QFileInfo(path).completeBaseName());
  book_->closeBook();
  const auto openBook = [file = path.toStdString()]() -> std::unique_ptr<TStream> {
    return std::make_unique<TReadOnlyFileStream>(file);
  };
  book_->setBookStream(openBook(), openBook);  // read in place, never copied
  LoadBook();
}

std::optional<QString> TBrenquilExeBook::AskPassword(const QString& prompt, const QString& defaultText) {
  // Typed characters are masked: a password is never shown in the clear.
  const auto answer =
      services_.dialogs->inputBox(applicationTitle_, prompt + ":" + QString(14, ' '), defaultText, true, 255);
  if (!answer) return std::nullopt;
  const QString trimmed = QString::fromStdString(std::string(Trim(answer->toStdString())));
  return trimmed == defaultText ? QString() : trimmed;
}

void TBrenquilExeBook::ShowTextMessage(const QString& text) {
  services_.dialogs->messageBox(applicationTitle_, text + QString(9, ' '));
}

}  // namespace brenquil
