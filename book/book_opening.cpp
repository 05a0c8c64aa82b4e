// Opening books and note libraries, the password box, the message box and the tree.
#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTreeView>

#include "app/Unitmain.h"
#include "ui/ansi_text.h"
#include "book/core/book_errors.h"
#include "book/core/book_header.h"
#include "book/core/text_util.h"
#include "book/toc_model.h"
#include "skin/core/frame_layout.h"

namespace brenquil {

namespace {
const PumpCallback kPump = [] { QCoreApplication::processEvents(); };
constexpr char kStTxt[] = "[st].txt";
}  // namespace

void TBrenquilExeBook::OPBBGClick() {
  const auto path = services_.dialogs->openFile(OPBBG->text(), "BBG|*.bbg", QString());
  if (path) OpenLibraryFile(*path);
}

void TBrenquilExeBook::OpenLibraryFile(const QString& path) {
  setListWidth(DefaultListWidth(width()));
  setApplicationTitle(QFileInfo(path).completeBaseName());
  if (CKuFN.Active()) CKuFN.CloseArchive();
  BookStream.reset();
  BookStream = std::make_unique<TReadOnlyFileStream>(path.toStdString());  // read in place, never copied
  LoadBook();
}

void TBrenquilExeBook::LoadBook() {
  if (!BookStream) return;
  try {
    CKuFN.OpenArchive(*BookStream, false);
  } catch (const std::exception&) {
    return;  // not an archive: the window stays as it is, without a word
  }
  const BookHeader header = ParseBookHeader(CKuFN.GetFileComment(), kPump);
  if (header.marker != 'A') {
    CKuFN.CloseArchive();
    return;
  }
  CKuFN.Password = header.archivePassword;

  std::string text;
  CKuFN.ExtractToString(kStTxt, text);
  const StTxt st = ParseStTxt(text);

  if (!st.schemeMember().empty()) {
    TMemoryStream scheme;
    CKuFN.ExtractToStream(st.schemeMember(), scheme);
    scheme.SetPosition(0);
    LoadInterfaceScheme(QString(), &scheme);
  }

  if (!st.bookPassword().empty()) {
    const QString answer = AskPassword(QString::fromUtf8("请输入密码"), QString());
    if (answer.isEmpty() || answer == "[]" || ToAnsi(answer) != st.bookPassword()) {
      CKuFN.CloseArchive();
      return;
    }
  }

  bool titleFromSettings = false;
  if (!st.settingsLine().empty()) {
    const BookWindowSettings s = ParseSettingsLine(st.settingsLine());
    if (s.title) {
      setApplicationTitle(FromAnsi(*s.title));
      titleFromSettings = true;
    }
    if (s.listWidth) setListWidth(*s.listWidth);
    if (s.windowWidth) {
      setFormWidth(*s.windowWidth);
      setFormHeight(width() / 16 * 9);
    }
  }

  TocBuild toc = BuildToc(st.lines, FirstTocLine(header.version));
  const std::optional<std::string> error = std::move(toc.error);
  const std::size_t count = toc.nodes.size();
  tocModel_->setNodes(std::move(toc.nodes));
  // A damaged table stops here with the entries read so far: how many the book really has is
  // unknown, so the list keeps its width and the title is not taken from an entry.
  if (error) throw EBookFormatError(*error);
  if (count == 1) {
    setListWidth(1);
    if (!titleFromSettings) setApplicationTitle(FromAnsi(tocModel_->nodeData(tocModel_->indexOfNode(0))->Title));
  }
  setWindowTitle(applicationTitle_);
  skin_->setTitle(applicationTitle_);
  skin_->layoutFrame();
  if (count >= 1) {
    const QModelIndex first = tocModel_->indexOfNode(0);
    ListTree->setCurrentIndex(first);
    ListTree->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect);
    ListTreeClick();
  }
}

QString TBrenquilExeBook::AskPassword(const QString& prompt, const QString& defaultText) {
  // Typed characters are masked: a password is never shown in the clear.
  const auto answer =
      services_.dialogs->inputBox(applicationTitle_, prompt + ":" + QString(14, ' '), defaultText, true, 255);
  if (!answer) return "[]";
  const QString trimmed = QString::fromStdString(std::string(Trim(answer->toStdString())));
  return trimmed == defaultText ? QString() : trimmed;
}

void TBrenquilExeBook::ShowTextMessage(const QString& text) {
  services_.dialogs->messageBox(applicationTitle_, text + QString(9, ' '));
}

bool TBrenquilExeBook::ListTreeExpanding(const QModelIndex& node) {
  const NoteNodeData* nodeData = tocModel_->nodeData(node);
  if (!nodeData || !nodeData->locked()) return true;
  NoteRefused = true;
  ListTree->setCurrentIndex(node);
  ListTreeClick();
  if (NoteRefused) return false;
  return true;
}

}  // namespace brenquil
