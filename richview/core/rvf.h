#pragma once

// Our RVF document format (docs/rvf.md): the whole Document, byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "richview/core/document.h"

namespace brenquil {

inline constexpr std::uint16_t kRvfVersion = 1;

std::vector<std::uint8_t> WriteRvf(const Document& doc);

struct RvfReadResult {
  bool ok = false;
  std::string error;  // why reading failed; empty when ok
};

// Reads a whole RVF document. On failure `doc` is left empty and the result says why; the
// reader never reads past `size` bytes and allocates no more than the input can describe.
RvfReadResult ReadRvf(const std::uint8_t* data, std::size_t size, Document& doc);

}  // namespace brenquil
