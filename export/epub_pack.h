#pragma once

// The EPUB container, written with the archive's standard ZIP members: "mimetype" first and
// stored, then the members in the order given, deflated or stored as each is worth, in one
// update committed by finish().
#include <cstdint>

#include "archive/archiver.h"
#include "export/book_export.h"

namespace brenquil {
class TStream;
}

namespace brenquil::exporting {

class EpubPacker {
 public:
  // Starts the archive in `out` (empty) and adds "mimetype".
  explicit EpubPacker(TStream& out);
  void add(ExportFile&& file);
  // Writes every member, the directory and its end records. Throws the archive's errors.
  void finish();

 private:
  TArchiver zip_;
};

}  // namespace brenquil::exporting
