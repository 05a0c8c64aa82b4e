/*
 * Turns a native error code into an EArcException. kNativeToCode maps the native code to an error
 * code, kMessages holds that code's message template, and fill puts the caller's arguments into
 * its placeholders. MakeArcException chains these steps, puts the component name in front and the
 * zero-padded native code behind. A code outside either table falls back to error code 0, "Unknown
 * error".
 */
#include "archive/arc_exception.h"

#include <cstdio>

namespace brenquil {
namespace {

// Indexed by error code; the entries with %s or %d are templates for fill, and every other entry
// is used as written.
constexpr const char* kMessages[] = {
    "Unknown error",
    "Index out of bounds",
    "Invalid compression mode. Mode must be in [0-9] range",
    "Unexpected nil pointer",
    "Invalid size or check sum of file or unsupported compression format",
    "File name is blank. Specify appropriate file name",
    "File \"%s\" not found",
    "Archive is not open",
    "SFXStub property is not specified",
    "Cannot create file \"%s\"",
    "Cannot create directory \"%s\"",
    "Internal error. Update is not started",
    "Cannot open file \"%s\"",
    "Cannot proceed when update is not ended. Preceding EndUpdate call is required.",
    "Cannot delete file \"%s\"",
    "In-memory archive can be created only",
    "File is open in read-only mode",
    "Invalid compressed size, rfs.size = %d, count = %d",
    "Invalid archive file.",
    "Cannot create output file. Probably file is locked by another process. FileName = '%s'.",
    "Archive is open. You should close it beore performing this operation.",
    "Unable to create directory",
    "Cannot find Zip64 directory end record",
    "Cannot compress file '%s'. Zip64 mode is not enabled",
    "Cannot open archive file. Opening aborted or invalid file",
    "Write to stream error",
    "Cannot place SFX stub on volume. Volume size limit is too small",
    "Archive is damaged. Open failed",
    "MakeSFX is not allowed for splitted or spanned archives. Set SFXStub before archive creation instead of MakeSFX",
    "Archive already has SFX stub",
    "Multi-volume archive is not allowed for custom stream",
    "Multi-spanned archive is not allowed for modification. Use BeginUpdate/EndUpdate methods to add files several times",
    "Deflate64 compression method is not supported",
    "MakeSFX error",
};

// Error code of each native code 0-56.
constexpr int kNativeToCode[] = {
    0,  1,  1,  1,  1,  2,  3,  1,  4,  5,   // 0-9
    5,  6,  6,  7,  7,  6,  1,  8,  6,  9,   // 10-19
    10, 1,  11, 9,  1,  11, 13, 14, 15, 5,   // 20-29
    6,  6,  16, 12, 17, 18, 19, 20, 6,  21,  // 30-39
    22, 23, 6,  23, 24, 24, 25, 26, 27, 28,  // 40-49
    29, 30, 31, 6,  6,  32, 33,              // 50-56
};

// Replaces each %s or %d, left to right, with the next argument as text; once the arguments run
// out, later placeholders stay as they are, and surplus arguments are ignored. Example: "File
// \"%s\" not found" with {"a.zip"} gives File "a.zip" not found.
std::string fill(const std::string& text, std::initializer_list<std::string> args) {
  if (args.size() == 0) return text;
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' at the end of the text, or before any other character, is copied unchanged.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

int ErrorCodeOfNative(int nativeError) {
  if (nativeError < 0 || nativeError >= static_cast<int>(std::size(kNativeToCode))) return 0;
  return kNativeToCode[nativeError];
}

const char* MessageOfErrorCode(int errorCode) {
  if (errorCode < 0 || errorCode >= static_cast<int>(std::size(kMessages))) return kMessages[0];
  return kMessages[errorCode];
}

EArcException MakeArcException(const std::string& componentName, int nativeError,
                               std::initializer_list<std::string> args) {
  // Example: native 12 maps to code 6, "File \"%s\" not found"; with component "Arc" and {"x.zip"}
  // the result reads Arc: File "x.zip" not found - Native error: 00012.
  const int code = ErrorCodeOfNative(nativeError);
  std::string text = fill(MessageOfErrorCode(code), args);
  if (!componentName.empty()) text = componentName + ": " + text;
  char digits[16];
  // Width 5 pads with spaces, which the loop below turns into zeros, so native 12 gives "00012".
  std::snprintf(digits, sizeof digits, "%5d", nativeError);
  std::string suffix = digits;
  for (char& c : suffix)
    if (c == ' ') c = '0';
  return EArcException(text + " - Native error: " + suffix, code, nativeError);
}

}  // namespace brenquil
