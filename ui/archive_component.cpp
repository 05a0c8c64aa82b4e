/*
 * Applies the window's shared archive settings to one TArchiver, copying the no-compression masks
 * into the archiver's own list.
 */
#include "ui/archive_component.h"

#include "book/core/packed_members.h"

namespace brenquil {

void SetUpArchiveComponent(TArchiver& archive, const char* name) {
  archive.Name = name;
  archive.ExtractCorruptedFiles = false;
  archive.SetCompressionLevel(clFastest);
  archive.Options.FlushBuffers = true;
  archive.Options.OEMFileNames = true;
  const auto masks = NoCompressionMasks();
  archive.NoCompressionMasks.assign(masks.begin(), masks.end());
}

}  // namespace brenquil
