#pragma once

// The EPUB container: a ZIP file whose first member is "mimetype", stored, then the members in
// the order given. Text members arrive deflated by the threads that wrote them.
#include <cstdint>
#include <string>
#include <vector>

#include "export/book_export.h"

namespace brenquil {
class TStream;
}

namespace brenquil::exporting {

// Deflates a member that is worth it and notes its CRC and size, on the caller's thread.
void PrepareMember(ExportFile& file);

class EpubPacker {
 public:
  // Writes "mimetype" at once.
  explicit EpubPacker(TStream& out);
  void add(ExportFile&& file);
  // The directory and its end records.
  void finish();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0, packedSize = 0, offset = 0;
    std::uint16_t method = 0;
  };
  void write(const std::string& bytes);
  TStream& out_;
  std::uint64_t position_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace brenquil::exporting
