#pragma once

// The search index member of an open book, read into memory for SearchIndex.
#include "search/core/index_bytes.h"

namespace brenquil {

class TBaseArchiver;

// True when the book has the member kSearchIndexMember.
bool HasSearchIndexMember(TBaseArchiver& book);

// The member's bytes, decoded straight into IndexBytes. Throws the archive's errors for a
// missing or damaged member; whether the bytes are an index is SearchIndex's to say.
IndexBytes ReadSearchIndexMember(TBaseArchiver& book);

}  // namespace brenquil
