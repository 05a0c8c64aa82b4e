#pragma once

// Our RVF document format (docs/rvf.md): the whole Document, byte for byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "richview/core/document.h"

namespace brenquil {

inline constexpr std::uint16_t kRvfVersion = 1;

std::vector<std::uint8_t> WriteRvf(const Document& doc);

// Reads a whole RVF document, or says why it cannot (ErrorKind::Document): bytes that are not
// one are an ordinary answer, not an exception. The reader never reads past `size` bytes and
// allocates no more than the input can describe.
Result<Document> ReadRvf(const std::uint8_t* data, std::size_t size);

}  // namespace brenquil
