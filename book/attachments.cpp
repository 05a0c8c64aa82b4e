// Attachments extracted from the current note, and files, folders and addresses handed to the
// desktop.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <unistd.h>

#include "archive/contained_path.h"
#include "book/book_session.h"
#include "book/core/book_header.h"
#include "book/core/private_folder.h"
#include "base/text_util.h"
#include "book/note_view.h"
#include "ui/ansi_text.h"
#include "ui/wait_cursor.h"

namespace brenquil {

namespace {
// A web address rather than a file: a scheme of its own ("c:" is a drive), or "www." with no
// file of that name.
bool IsWebAddress(const QString& target) {
  const QUrl url(target);
  if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile()) return true;
  return target.startsWith("www.", Qt::CaseInsensitive) && !QFileInfo::exists(target);
}
}  // namespace

QString NoteView::attachmentFolder() const {
  return QString::fromStdString(
      EnsurePrivateFolder(QDir::tempPath().toStdString(), "brenquil-" + std::to_string(geteuid())));
}

QString NoteView::ExtractAttachment(const std::string& target, const QString& tempFolder,
                                   const std::string& memberName) {
  if (!book_.CKuFN().Active() || target != CurrentNoteId_) return {};
  // A member name can never lead outside the attachment folder.
  const std::string relative = ContainedRelativePath(memberName);
  if (relative.empty()) return {};
  TMemoryStream note;
  if (!openNoteArchive(CurrentNoteId_, note)) return {};
  CKuFNTem_.Password = NoteArchivePassword(CKuFNTem_.GetFileComment());
  const QString path = tempFolder + "/" + FromAnsi(relative);
  CKuFNTem_.BaseDir = tempFolder.toStdString();
  QFileInfo existing(path);
  if (existing.exists() || existing.isSymLink()) {
    if (QFile::remove(path)) QFile::remove(existing.path() + "/" + existing.completeBaseName() + ".SKL");
  }
  if (!QFileInfo(path).exists()) {
    try {
      CKuFNTem_.ExtractFiles(memberName, kAllAttributes);
    } catch (const std::exception&) {
      CKuFNTem_.CloseArchive();
      return {};
    }
  }
  CKuFNTem_.CloseArchive();
  return path;
}

int NoteView::OpenExternalFile(const QString& path) {
  if (QString::fromStdString(std::string(Trim(path.toStdString()))).isEmpty()) return 0;
  int result = 0;
  {
    WaitCursor hourglass;
    const std::string ext = AsciiUpper(FileExtension(path.toStdString()));
    if (ext == ".ICO") result = services_.shell->viewPicture(path);
    else result = services_.shell->open(path);
  }
  const bool web = IsWebAddress(path);
  // Picking a program from a folder of programs is no way to open a web page: the address is
  // shown instead, to be copied into a browser.
  if (web && result <= 32 && result != kShellFileNotFound) {
    window_.sayWhy(tr("没有能打开网页链接的程序。网址：%1").arg(path));
    return result;
  }
  if (result <= 32 && result != kShellFileNotFound) result = services_.shell->openWith(path);
  // A link that leads nowhere says so, as the shell itself does for a missing file.
  if (result == kShellFileNotFound)
    services_.dialogs->showError(tr("找不到“%1”：没有这个文件、文件夹或网址。").arg(path));
  // Nothing opened it, not even a program the user picked: say so rather than stay silent.
  else if (result <= 32)
    window_.sayWhy(tr("没有能打开它的程序：%1").arg(path));
  return result;
}

}  // namespace brenquil
