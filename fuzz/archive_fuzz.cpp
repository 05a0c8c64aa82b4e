// Opens the input as an archive and extracts every member into memory. The first byte picks the
// reading options, so one corpus covers reading with and without a password and with damaged
// members kept or refused; the archive's own signatures pick the native or the ZIP family.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "archive/archiver.h"
#include "archive/stream.h"

namespace {

// Ends extraction of a member once it has produced more than any sane fuzz input could
// describe, so a member that inflates far beyond the input fails instead of filling memory.
class CappedStream : public brenquil::TMemoryStream {
 public:
  std::size_t Write(const void* buffer, std::size_t count) override {
    if (Size() + static_cast<std::int64_t>(count) > (64 << 20)) return 0;
    return TMemoryStream::Write(buffer, count);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t options = data[0];
  brenquil::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  brenquil::TArchiver archiver;
  if (options & 1) archiver.Password = "secret";
  archiver.ExtractCorruptedFiles = (options & 2) != 0;
  try {
    archiver.OpenArchive(stream, false);
    (void)archiver.GetFileComment();
    brenquil::TArcArchiveItem item;
    for (bool found = archiver.FindFirst("*", item); found; found = archiver.FindNext(item)) {}
    for (int i = 0; i < archiver.Count(); ++i) {
      CappedStream out;
      try {
        archiver.ExtractItem(i, out);
      } catch (const std::exception&) {
        // A damaged member fails on its own; the others are still tried.
      }
    }
  } catch (const std::exception&) {
  }
  archiver.CloseArchive();
  return 0;
}
