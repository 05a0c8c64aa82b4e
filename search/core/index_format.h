#pragma once

// The search index inside a book: its member name, its version and its schema (docs/search.md).
#include <cstdint>
#include <string_view>

namespace brenquil {

// The archive member that holds the index, named in the style of the book's "[st].txt".
inline constexpr char kSearchIndexMember[] = "[search].db";

// Kept in the database header: the application id marks the file as ours, the user version is
// the format. Raise the version whenever the schema or the tokenizer's output changes.
inline constexpr std::uint32_t kSearchIndexApplicationId = 0x42524E53;  // "BRNS"
inline constexpr std::uint32_t kSearchIndexVersion = 1;

// The statements that create an empty index. The reader accepts a database only when its schema
// is exactly what they create.
std::string_view SearchIndexSchema();

}  // namespace brenquil
