/*
 * Sets up the archiver's compression settings, tells whether a record signature can start an
 * archive, guards operations on the open and update state, and passes events to the caller's
 * handlers, with a default when none is set. The compression mode, level and method code are kept
 * in step: each setter updates the other value and then recomputes the method through the virtual
 * SetCompMethod.
 */
#include "archive/archiver.h"

#include "archive/arc_exception.h"
#include "archive/internal/dir_manager.h"
#include "archive/internal/le.h"
#include "archive/internal/records.h"
#include "archive/stream.h"
#include "brenquil/settings.h"

namespace brenquil {

// The qualified call runs the base method; TArchiver's constructor then recomputes the method with
// its own override.
TBaseArchiver::TBaseArchiver() : CurrentVersion(settings::kVersion) { TBaseArchiver::SetCompMethod(); }

TBaseArchiver::~TBaseArchiver() { closeInDestructor(); }

void TBaseArchiver::SetCompressionLevel(TArcCompressionLevel level) {
  static constexpr std::uint8_t kModeOfLevel[] = {0, 1, 6, 9};
  compressionLevel_ = level;
  // level & 3 keeps the index within the four entries; clNormal gives mode 6.
  compressionMode_ = kModeOfLevel[level & 3];
  SetCompMethod();
}

void TBaseArchiver::SetCompressionMode(unsigned mode) {
  if (mode > 9) raise(native::kBadCompressionMode);
  compressionMode_ = static_cast<std::uint8_t>(mode);
  // Modes are grouped into levels: 5 gives clNormal, 7 gives clMax.
  compressionLevel_ = mode == 0 ? clNone : mode <= 3 ? clFastest : mode <= 6 ? clNormal : clMax;
  SetCompMethod();
}

void TBaseArchiver::SetCompMethod() { compMethod_ = compressionMode_ == 0 ? 255 : 254; }

void TArchiver::SetCompMethod() {
  // Mode 0 gives 255; otherwise the method is 254 minus the algorithm, so caBZIP gives 253 and
  // caPPM gives 252.
  if (compressionMode_ == 0) compMethod_ = 255;
  else compMethod_ = static_cast<std::uint16_t>(254 - compressionAlgorithm_);
}

TArchiver::TArchiver() { TArchiver::SetCompMethod(); }

bool BeginsAsArchive(const std::uint8_t* fourBytes) {
  switch (le::getU32(fourBytes)) {
    case sig::kNativeLocal:
    case sig::kZipLocal:
    case sig::kNativeEnd:
    case sig::kZipEnd: return true;
    default: return false;
  }
}

bool TBaseArchiver::IsZipFamily() const { return Active() && DirManager() && DirManager()->IsZipFamily(); }

bool TArchiver::DirectoryRebuilt() const { return Active() && DirManager() && DirManager()->Rebuilt(); }

void TBaseArchiver::raise(int nativeError, std::initializer_list<std::string> args) const {
  throw MakeArcException(Name, nativeError, args);
}

void TBaseArchiver::requireOpen() const {
  if (!active_ || !dir_) raise(native::kNotOpen);
}

void TBaseArchiver::requireNoUpdate() const {
  if (updateCount_ > 0) raise(native::kUpdateRunning);
}

int TBaseArchiver::Count() const { return active_ && dir_ ? dir_->Dir().GetCount() : 0; }

TDirItem TBaseArchiver::Item(int index) const {
  requireOpen();
  return dir_->Dir().GetItem(index);
}

void TBaseArchiver::DoOnProcessFileFailure(const std::string& fileName, TArcProcessOperation operation,
                                           int nativeError, int errorCode, const std::string& message,
                                           FailureAnswer& action) {
  // Without a handler, DefaultFailurePrompt chooses the answer from the message.
  if (OnProcessFileFailure) OnProcessFileFailure(*this, fileName, operation, nativeError, errorCode, message, action);
  else action = DefaultFailurePrompt(message);
}

bool TBaseArchiver::DoOnConfirmProcessFile(const std::string& fileName) {
  // With no handler, or one that leaves it unchanged, the member is processed.
  bool confirm = true;
  if (OnConfirmProcessFile) OnConfirmProcessFile(*this, fileName, confirm);
  return confirm;
}

void TBaseArchiver::DoOnExtractFile(std::string& fileName) {
  if (OnExtractFile) OnExtractFile(*this, fileName);
}

void TBaseArchiver::DoOnStoreFile(std::string& fileName) {
  if (OnStoreFile) OnStoreFile(*this, fileName);
}

void TBaseArchiver::DoOnFileProgress(double fraction) {
  // The handler may set cancel_ to stop the running extraction or commit.
  if (OnFileProgress) OnFileProgress(*this, fraction, cancel_);
}

}  // namespace brenquil
