// Reads the input as an RVF document; a document that reads must also check out and write back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "richview/core/document.h"
#include "richview/core/rvf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const brenquil::Result<brenquil::Document> result = brenquil::ReadRvf(data, size);
  if (!result) return 0;
  const brenquil::Document& doc = result.value();
  (void)brenquil::CheckDocument(doc);
  (void)brenquil::JumpItems(doc);
  (void)brenquil::CheckpointItems(doc);
  const std::vector<std::uint8_t> again = brenquil::WriteRvf(doc);
  if (!brenquil::ReadRvf(again.data(), again.size())) std::abort();  // our own output must read
  return 0;
}
