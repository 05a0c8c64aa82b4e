#include "app/exception_text.h"

#include <QFile>

#include "ui/ansi_text.h"
#include "archive/arc_exception.h"
#include "book/core/book_errors.h"
#include "book/core/text_scrambler.h"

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

bool carriesBookText(const std::exception& e) {
  if (dynamic_cast<const EBookFormatError*>(&e) || dynamic_cast<const EScrambleError*>(&e)) return true;
  if (const auto* archive = dynamic_cast<const EArcException*>(&e)) return !namesAFileOnDisk(archive->NativeError());
  return false;
}

}  // namespace

QString ExceptionText(const std::exception& e) {
  return carriesBookText(e) ? FromAnsi(e.what()) : QFile::decodeName(e.what());
}

}  // namespace brenquil
