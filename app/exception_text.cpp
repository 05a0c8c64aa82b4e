#include "app/exception_text.h"

#include <QFile>

#include "archive/arc_exception.h"
#include "base/error.h"
#include "ui/ansi_text.h"

namespace brenquil {
namespace {

// The archive errors whose one argument is a file on disk; the others name members.
bool namesAFileOnDisk(int nativeError) {
  switch (nativeError) {
    case native::kArchiveFileNotFound:
    case native::kCannotCreateFile:
    case native::kCannotCreateDir:
    case native::kCannotOpenSource:
    case native::kZip64Disabled:
      return true;
    default:
      return false;
  }
}

}  // namespace

QString ExceptionText(const std::exception& e) {
  if (dynamic_cast<const Error*>(&e)) return QString::fromUtf8(e.what());
  const auto* archive = dynamic_cast<const EArcException*>(&e);
  if (archive && !namesAFileOnDisk(archive->NativeError())) return FromAnsi(e.what());
  return QFile::decodeName(e.what());
}

}  // namespace brenquil
