#pragma once

// The search index built with other storage settings, to see what they would save: SQLite's
// page size, FTS5's leaf page size, and positions left out (which would lose phrases). Every
// variant with positions keeps the schema, so the reader loads it like the index it ships.
#include <cstdint>
#include <vector>

#include "search/core/search_types.h"

namespace brenquil::bench {

struct IndexVariant {
  const char* name;
  int pageSize;        // SQLite's page size
  int leafSize;        // FTS5 'pgsz': 0 keeps FTS5's default (4050)
  bool positions = true;  // detail=full; without: detail=column
};

std::vector<std::uint8_t> BuildIndexVariant(const std::vector<NoteText>& notes, const IndexVariant& variant);

// Builds every variant and prints its size beside the text's, as a database and deflated.
void PrintIndexVariants(const std::vector<NoteText>& notes, std::size_t textBytes);

}  // namespace brenquil::bench
