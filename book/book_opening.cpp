// Opening a book: its header, its passwords, its own look and settings, and its table of
// contents.
#include <QTreeView>

#include "archive/archive_error.h"
#include "book/book_session.h"
#include "book/core/book_header.h"
#include "base/text_util.h"
#include "book/toc_model.h"
#include "ui/ansi_text.h"
#include "ui/event_pump.h"

namespace brenquil {

namespace {
constexpr char kStTxt[] = "[st].txt";
}  // namespace

void BookSession::LoadBook() {
  if (!BookStream_) return;
  ++bookSerial_;
  try {
    CKuFN_.OpenArchive(*BookStream_, false);
  } catch (const std::exception& e) {
    // No archive here: the window stays as it is, without a word. A book file that cannot be
    // read is an error worth showing.
    if (!IsNotAnArchive(e)) throw;
    return;
  }
  const BookHeader header = ParseBookHeader(CKuFN_.GetFileComment(), PumpEvents);
  if (header.marker != 'A') {
    CKuFN_.CloseArchive();
    return;
  }
  CKuFN_.Password = header.archivePassword;

  TocIndexBuilder tocBuilder(FirstTocLine(header.version), kStTxtHeadLines);
  {
    TocIndexStream text(tocBuilder);
    CKuFN_.ExtractToStream(kStTxt, text);
  }
  const StTxt st{tocBuilder.head()};

  // The book's look stays applied whatever the answer to its password.
  if (!st.schemeMember().empty()) {
    TMemoryStream scheme;
    CKuFN_.ExtractToStream(st.schemeMember(), scheme);
    scheme.SetPosition(0);
    window_.showBookScheme(&scheme);
  } else {
    window_.showBookScheme(nullptr);
  }

  if (!st.bookPassword().empty()) {
    const std::optional<QString> answer = window_.AskPassword(tr("请输入密码"), QString());
    const bool typed = answer && !answer->isEmpty();
    if (!typed || ToAnsi(*answer) != st.bookPassword()) {
      CKuFN_.CloseArchive();
      if (typed) window_.sayWhy(tr("密码不对，笔记库没有打开。"));
      return;
    }
  }

  bool titleFromSettings = false;
  if (!st.settingsLine().empty()) {
    const BookWindowSettings s = ParseSettingsLine(st.settingsLine());
    if (s.title) {
      window_.setApplicationTitle(FromAnsi(*s.title));
      titleFromSettings = true;
    }
    if (s.listWidth) window_.setListWidth(*s.listWidth);
    if (s.windowWidth) window_.setWindowWidth(*s.windowWidth);
  }

  TocIndex toc = tocBuilder.finish();
  std::optional<Error> error = toc.error();
  const std::size_t count = toc.size();
  model_->setToc(std::move(toc));
  emit bookOpened();
  // A damaged table stops here with the entries read so far: how many the book really has is
  // unknown, so the list keeps its width and the title is not taken from an entry.
  if (error) throw *error;
  if (count == 1) {
    window_.setListWidth(1);  // the whole window is the note's
    if (!titleFromSettings) window_.setApplicationTitle(FromAnsi(model_->nodeData(model_->indexOfNode(0))->Title));
  }
  window_.showApplicationTitle();
  if (count >= 1) clickEntry(model_->indexOfNode(0));
}

}  // namespace brenquil
