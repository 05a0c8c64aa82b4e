// Opening, closing and the archive comment.
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/failure_reporter.h"
#include "archive/internal/dir_manager.h"
#include "archive/stream.h"

namespace brenquil {
namespace {

// True only for an existing regular file, so a directory or a failed stat counts as no file and
// the parameterless open creates instead of opening.
bool fileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// FileName is a disk path, so both slash kinds split it; "books/a.zip" gives "a.zip", while
// "books/" gives "", which the open by mode rejects as a blank name.
std::string fileNamePart(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Members are assigned only after SaveDir or LoadDir returns, so a throw destroys the new manager
// and leaves the component closed after the earlier CloseArchive.
void TBaseArchiver::OpenArchive(TStream& stream, bool create) {
  if (SpanningMode != smNone) raise(native::kSpanningCustomStream);
  CloseArchive();
  customStream_ = true;
  if (create) stream.SetSize(0);
  auto manager = std::make_unique<TArcDirManager>(stream, Options.OEMFileNames, create);
  if (create) manager->SaveDir(true);
  else manager->LoadDir();  // a failure leaves the component closed
  stream_ = &stream;
  dir_ = std::move(manager);
  active_ = true;
  if (AfterOpen) AfterOpen(*this);
}

std::unique_ptr<TStream> TBaseArchiver::openOwnStream(std::uint16_t mode) {
  if (InMemory) return std::make_unique<TMemoryStream>();
  if (mode == fmCreate) return std::make_unique<TFileStream>(FileName, fmCreate);
  // Read-only opens never copy the file: books can be hundreds of megabytes.
  if ((mode & 3) == fmOpenRead) return std::make_unique<TReadOnlyFileStream>(FileName);
  return std::make_unique<TFileStream>(FileName, mode);
}

// Every check raises before CloseArchive, so a rejected call keeps the archive that was open
// before.
void TBaseArchiver::OpenArchive(std::uint16_t mode) {
  if (!InMemory && fileNamePart(FileName).empty()) raise(native::kBlankFileName);
  if (mode != fmCreate && InMemory) raise(native::kInMemoryCreateOnly);
  if (mode != fmCreate && SpanningMode == smNone && !fileExists(FileName))
    raise(native::kArchiveFileNotFound, {FileName});
  CloseArchive();
  customStream_ = false;
  openMode_ = mode;
  std::unique_ptr<TStream> own = openOwnStream(mode);
  auto manager = std::make_unique<TArcDirManager>(*own, Options.OEMFileNames, mode == fmCreate);
  if (mode != fmCreate) manager->LoadDir();
  // The stream and manager become members only after LoadDir succeeds; on a throw both locals are
  // destroyed and nothing stays half open.
  ownStream_ = std::move(own);
  stream_ = ownStream_.get();
  dir_ = std::move(manager);
  active_ = true;
  if (AfterOpen) AfterOpen(*this);
}

void TBaseArchiver::OpenArchive() {
  // No file yet, or in memory, means create; otherwise read-write and deny writers when access
  // grants both rights, else read-only and share with everyone.
  if (InMemory || !fileExists(FileName)) return OpenArchive(static_cast<std::uint16_t>(fmCreate));
  const bool writable = ::access(FileName.c_str(), R_OK | W_OK) == 0;
  OpenArchive(static_cast<std::uint16_t>(writable ? (fmOpenReadWrite | fmShareDenyWrite) : (fmOpenRead | fmShareDenyNone)));
}

// All state is reset whatever fails; the first exception, from the commit or the file close, is
// rethrown only after the stream is gone.
void TBaseArchiver::Close() {
  std::exception_ptr failure;
  if (active_ && dir_) {
    try {
      ForceUpdate();
      // A stream still empty after the commit gets an empty directory written, so a created
      // archive never stays zero bytes.
      if (stream_ && stream_->Size() == 0) dir_->SaveDir(true);
    } catch (...) {
      failure = std::current_exception();  // the commit has restored the archive
    }
  }
  std::unique_ptr<TStream> own = std::move(ownStream_);
  active_ = false;
  updateCount_ = 0;
  progress_ = false;
  dir_.reset();
  nameIndex_.reset();
  storedNameLookups_ = 0;
  stream_ = nullptr;
  // Only file streams are closed explicitly, so their close error can be caught before the stream
  // is destroyed.
  if (auto* file = dynamic_cast<TFileStream*>(own.get())) {
    try {
      file->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  own.reset();
  if (failure) std::rethrow_exception(failure);
}

void TBaseArchiver::CloseArchive() noexcept {
  try {
    Close();
  } catch (...) {
    // This close never raises; Close has left the component closed all the same.
  }
}

void TBaseArchiver::closeInDestructor() noexcept {
  if (!active_) return;
  try {
    Close();
  } catch (const std::exception& e) {
    // A custom stream's FileName need not describe it, so the name is left out of the message.
    const std::string which = FileName.empty() || customStream_ ? "" : " \"" + FileName + "\"";
    ReportFailure("Closing the archive" + which + " failed", &e);
  } catch (...) {
    ReportFailure("Closing the archive failed", nullptr);
  }
}

std::string TBaseArchiver::GetFileComment() const {
  if (!active_ || !dir_) return {};
  return dir_->Comment();
}

void TBaseArchiver::SetFileComment(const std::string& text) {
  requireOpen();
  // Clipped to 65535 bytes; during a pending update the commit saves it instead of this call.
  dir_->Comment() = text.size() > 0xFFFF ? text.substr(0, 0xFFFF) : text;
  if (updateCount_ == 0) dir_->SaveDir(false);
}

}  // namespace brenquil
