#pragma once

// The EPUB container, written with the archive's standard ZIP members: "mimetype" first and
// stored, then the members in the order given, deflated or stored as each is worth, in one
// update committed by finish(). Until then the members wait in a temporary file rather than in
// memory: a book of 100,000 pages holds more than half a gigabyte of them.
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/archiver.h"
#include "archive/unique_fd.h"
#include "export/book_export.h"

namespace brenquil {
class TStream;
}

namespace brenquil::exporting {

class EpubPacker {
 public:
  // Starts the archive in `out` (empty) and adds "mimetype". Throws EFCreateError when the
  // temporary file cannot be made.
  explicit EpubPacker(TStream& out);
  ~EpubPacker();
  EpubPacker(const EpubPacker&) = delete;
  EpubPacker& operator=(const EpubPacker&) = delete;

  void add(ExportFile&& file);
  // Writes every member, the directory and its end records. Throws the archive's errors.
  void finish();

 private:
  class Window;
  TArchiver zip_;
  UniqueFd spool_;
  std::uint64_t spooled_ = 0;
  std::vector<std::unique_ptr<Window>> windows_;  // each member's bytes in the spool
};

}  // namespace brenquil::exporting
