#include "search/core/index_format.h"

namespace brenquil {

std::string_view SearchIndexSchema() {
  // note: one row per note; its rowid is the rowid of the note's texts in the full-text table.
  // text: contentless (the texts stay in the notes), positions kept for phrases, no per-row
  // token counts. The body comes first: FTS5 marks a position in any other column with two
  // more bytes, and the body holds nearly all positions.
  return "CREATE TABLE note(id INTEGER PRIMARY KEY, note_id TEXT NOT NULL, locked INTEGER NOT NULL);"
         "CREATE VIRTUAL TABLE text USING fts5(body, title, popup, tokenize='brenquil', content='', "
         "columnsize=0, detail=full);";
}

}  // namespace brenquil
