// Reads the input as an RVF document; a document that reads must also check out and write back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "richview/core/document.h"
#include "richview/core/rvf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brenquil::Document doc;
  const brenquil::RvfReadResult result = brenquil::ReadRvf(data, size, doc);
  if (!result.ok) return 0;
  (void)brenquil::CheckDocument(doc);
  (void)brenquil::JumpItems(doc);
  (void)brenquil::CheckpointItems(doc);
  const std::vector<std::uint8_t> again = brenquil::WriteRvf(doc);
  brenquil::Document reread;
  if (!brenquil::ReadRvf(again.data(), again.size(), reread).ok) std::abort();  // our own output must read
  return 0;
}
