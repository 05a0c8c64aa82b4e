/*
 * Builds the search index in an in-memory SQLite database under one set of storage settings, then
 * serialises it to bytes. PrintIndexVariants runs a fixed table of settings through
 * BuildIndexVariant and prints three figures beside the text size: the database size, the size of
 * an archive holding it, and the phrase query's hit count. Variants without positions skip the
 * search and show "-".
 */
#include "bench/index_variants.h"

#include <cstdio>
#include <string>

#include "archive/stream.h"
#include "base/error.h"
#include "bench/book_writer.h"
#include "search/core/fts5_functions.h"
#include "search/core/index_format.h"
#include "search/core/query.h"
#include "search/core/search_index.h"
#include "search/core/sqlite_handle.h"

namespace brenquil::bench {
namespace {

// The member's size deflated (mode 1) and enciphered, as the book would store it if it
// compressed the index: an archive of that member alone, whose directory and end record add
// about a hundred bytes.
std::size_t deflatedSize(const std::vector<std::uint8_t>& db) {
  // Copies the database into a string because the archive member takes a string pointer. The
  // archive gets an empty comment and the password "variant", and its whole size is returned.
  const std::string bytes(db.begin(), db.end());
  TMemoryStream out;
  WriteBookArchive(out, "", "variant", {{"[search].db", &bytes}});
  return static_cast<std::size_t>(out.Size());
}

}  // namespace

std::vector<std::uint8_t> BuildIndexVariant(const std::vector<NoteText>& notes, const IndexVariant& variant) {
  SqliteDb owner = OpenMemoryDb();
  sqlite3* db = owner.get();
  RegisterFts5Tokenizer(db);
  // The page size is set before the schema creates any table, which is when SQLite still accepts
  // it. The application id and user version match the shipped index.
  Exec(db, ("PRAGMA page_size=" + std::to_string(variant.pageSize) + "; PRAGMA journal_mode=OFF; "
            "PRAGMA application_id=" + std::to_string(kSearchIndexApplicationId) +
            "; PRAGMA user_version=" + std::to_string(kSearchIndexVersion) + ";").c_str());
  std::string schema(SearchIndexSchema());
  // 11 is the length of "detail=full". Only this word of the schema changes.
  if (!variant.positions) schema.replace(schema.find("detail=full"), 11, "detail=column");
  Exec(db, schema.c_str());
  // Sets FTS5's 'pgsz' option through the special insert into the FTS5 table "text". A leafSize of
  // 0 skips this, leaving FTS5's default.
  if (variant.leafSize > 0)
    Exec(db, ("INSERT INTO text(text, rank) VALUES('pgsz', " + std::to_string(variant.leafSize) + ")").c_str());
  // Wraps every insert in one transaction.
  Exec(db, "BEGIN");
  SqliteStmt note = Prepare(db, "INSERT INTO note(id, note_id, locked) VALUES(?1, ?2, ?3)");
  SqliteStmt text = Prepare(db, "INSERT INTO text(rowid, title, body, popup) VALUES(?1, ?2, ?3, ?4)");
  // Counts from 1, and the same rowid goes to the note row and the text row, which pairs them.
  sqlite3_int64 rowid = 0;
  for (const NoteText& n : notes) {
    ++rowid;
    sqlite3_bind_int64(note.get(), 1, rowid);
    // SQLITE_STATIC makes SQLite use the note's own buffers without copying them. They stay alive
    // through the step.
    sqlite3_bind_text64(note.get(), 2, n.id.data(), n.id.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(note.get(), 3, n.locked ? 1 : 0);
    CheckSqlite(sqlite3_step(note.get()), db, "note");
    // Resetting lets the statement step again with the next note's bindings.
    sqlite3_reset(note.get());
    sqlite3_bind_int64(text.get(), 1, rowid);
    sqlite3_bind_text64(text.get(), 2, n.title.data(), n.title.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(text.get(), 3, n.body.data(), n.body.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(text.get(), 4, n.popup.data(), n.popup.size(), SQLITE_STATIC, SQLITE_UTF8);
    CheckSqlite(sqlite3_step(text.get()), db, "text");
    sqlite3_reset(text.get());
  }
  note.reset();
  text.reset();
  Exec(db, "COMMIT");
  // 'optimize' merges the FTS5 index into one segment. VACUUM then rewrites the database, so the
  // serialised size reflects the final contents.
  Exec(db, "INSERT INTO text(text) VALUES('optimize')");
  Exec(db, "VACUUM");
  sqlite3_int64 size = 0;
  // With flags 0, sqlite3_serialize returns a copy allocated by SQLite. It is copied into the
  // vector and then freed with sqlite3_free.
  unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
  std::vector<std::uint8_t> bytes(data, data + size);
  sqlite3_free(data);
  return bytes;
}

void PrintIndexVariants(const std::vector<NoteText>& notes, std::size_t textBytes) {
  // Each row is a name, a page size, a leaf size, and positions, which defaults to true. Only the
  // last row sets positions to false.
  const IndexVariant variants[] = {
      {"as shipped: pages 4 KiB, FTS5 leaves 4050 B", 4096, 0},
      {"pages 8 KiB, leaves 8100 B", 8192, 8100},
      {"pages 16 KiB, leaves 16200 B", 16384, 16200},
      {"pages 64 KiB, leaves 64800 B", 65536, 64800},
      {"pages 64 KiB, leaves 4050 B", 65536, 0},
      {"no positions (detail=column): no phrases", 4096, 0, false},
  };
  const double text = static_cast<double>(textBytes);
  // Parsed once and reused for every variant.
  const Query phrase = ParseQuery("天气很");  // the phrase of 天气 and 气很: positions decide it
  std::printf("\n%-46s | %10s | %6s | %10s | %6s | %s\n", "index variant", "database", "x text", "deflated",
              "x text", "phrase hits");
  for (const IndexVariant& v : variants) {
    const std::vector<std::uint8_t> db = BuildIndexVariant(notes, v);
    std::string hits = "-";
    if (v.positions) {
      SearchIndex index(db);
      // Searches with default options and prints only the total hit count.
      hits = std::to_string(index.search(phrase, {}).total);
    }
    const std::size_t deflated = deflatedSize(db);
    // The "x text" columns divide each size by textBytes.
    std::printf("%-46s | %10zu | %6.3f | %10zu | %6.3f | %s\n", v.name, db.size(), static_cast<double>(db.size()) / text,
                deflated, static_cast<double>(deflated) / text, hits.c_str());
  }
}

}  // namespace brenquil::bench
