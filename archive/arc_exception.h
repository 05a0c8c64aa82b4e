#pragma once

#include <initializer_list>
#include <string>

#include "archive/archive_error.h"

namespace brenquil {

// The archive layer's own errors: the message of the error code the native code maps to,
// prefixed with the raising component's name and suffixed with the native code.
class EArcException : public EArchiveError {
 public:
  EArcException(const std::string& message, int errorCode, int nativeError)
      : EArchiveError(message), errorCode_(errorCode), nativeError_(nativeError) {}
  int ErrorCode() const { return errorCode_; }
  int NativeError() const { return nativeError_; }

 private:
  int errorCode_;
  int nativeError_;
};

// Native codes raised on this system's road.
namespace native {
inline constexpr int kDirIndex = 1;
inline constexpr int kBadCompressionMode = 5;
inline constexpr int kOldRecordMissing = 7;
inline constexpr int kMemberFailed = 8;
inline constexpr int kBlankFileName = 10;
inline constexpr int kArchiveFileNotFound = 12;
inline constexpr int kNotOpen = 13;
inline constexpr int kMemberNotFound = 15;
inline constexpr int kItemIndex = 16;
inline constexpr int kCannotCreateFile = 19;
inline constexpr int kCannotCreateDir = 20;
inline constexpr int kUpdateRunning = 26;
inline constexpr int kInMemoryCreateOnly = 28;
inline constexpr int kReadOnly = 32;
inline constexpr int kCannotOpenSource = 33;
inline constexpr int kShortSource = 34;
inline constexpr int kInvalidArchive = 35;
inline constexpr int kNoZip64End = 40;
inline constexpr int kZip64Disabled = 41;
inline constexpr int kPasswordMemberNotFound = 42;
inline constexpr int kZip64DisabledHeader = 43;
inline constexpr int kSpanningCustomStream = 51;
inline constexpr int kDeflate64 = 55;
}  // namespace native

// The error code a native code maps to (0 for codes outside the table).
int ErrorCodeOfNative(int nativeError);
// The unformatted message of an error code ("Unknown error" outside the table).
const char* MessageOfErrorCode(int errorCode);

// Builds the exception: the code's message with its "%s"/"%d" placeholders filled in order
// from `args` (left as they are when no args are given), "<component>: " in front when the
// component has a name, " - Native error: " and the five-digit native code behind.
EArcException MakeArcException(const std::string& componentName, int nativeError,
                               std::initializer_list<std::string> args = {});

}  // namespace brenquil
