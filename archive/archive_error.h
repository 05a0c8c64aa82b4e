#pragma once

// The one family of exceptions the archive layer raises, and how a caller tells "these bytes
// are no archive" from "the bytes could not be reached".
#include <exception>
#include <stdexcept>

namespace brenquil {

// The base of every exception the archive layer raises itself: EArcException (the errors with
// a native code and the message table), EStreamError and its kin (EReadError, EWriteError, the
// file errors), ENameTooLong, EUnsupportedAlgorithm, the codec errors and a cipher that cannot
// be set up. archiver.h lists what else can pass through.
class EArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a failure to open an archive says that the bytes hold no archive this layer can read:
// neither a directory nor a member header anywhere (native 35), a Zip64 directory missing where
// its locator points (native 40), or a directory that runs past the end of the bytes
// (EReadError, which only ever means that the data ended early). False when the bytes could
// not be reached — a file that cannot be opened or read (EFileError), a device error — and for
// every other exception: those are worth reporting, not to be taken for "not an archive".
bool IsNotAnArchive(const std::exception& e);

}  // namespace brenquil
