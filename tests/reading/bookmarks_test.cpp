// The bookmark list: one per NoteId, in the order added, never longer than the state file
// keeps. Each row starts from a list, adds or removes one bookmark, and names the outcome and
// the list after it ("id" or "id:title", in order).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/core/bookmarks.h"

namespace brenquil {
namespace {

// Builds `count` bookmarks with NoteIds "N0", "N1", … and empty titles. Rows use it to fill the
// list to exactly kMaxBookmarks, or to one short of it.
std::vector<Bookmark> Numbered(std::size_t count) {
  std::vector<Bookmark> list;
  for (std::size_t i = 0; i < count; ++i) list.push_back({"N" + std::to_string(i), ""});
  return list;
}

// Renders a list in the rows' "after" form: ids separated by single spaces, with ":title" only
// when the title is non-empty, so {A,"first"},{C,""} gives "A:first C".
std::string Shown(const std::vector<Bookmark>& list) {
  std::string text;
  for (const Bookmark& b : list)
    text += (text.empty() ? "" : " ") + b.noteId + (b.title.empty() ? "" : ":" + b.title);
  return text;
}
std::string Shown(const Bookmarks& bookmarks) { return Shown(bookmarks.list()); }

// A refused add reports Added::Full whether the cause is the count, the title's size in the file,
// an empty NoteId or a state the file would not keep anyway. A repeated NoteId reports
// AlreadyThere and keeps the first title.
TEST(Bookmarks, AddKeepsOnePerNoteAndTheFilesLimits) {
  const std::vector<Bookmark> two = {{"A", "first"}, {"B", "second"}};
  struct Row {
    const char* name;
    std::vector<Bookmark> before;
    Bookmark added;
    BookState rest;  // the rest of the book's state
    Bookmarks::Added outcome;
    std::string after;  // empty: the list is unchanged
  };
  BookState badZoom;
  badZoom.zoomPercent = 10;
  const Row rows[] = {
      {"into an empty list", {}, {"A", "first"}, {}, Bookmarks::Added::Added, "A:first"},
      {"at the end", two, {"C", "third"}, {}, Bookmarks::Added::Added, "A:first B:second C:third"},
      {"a title may be empty", two, {"C", ""}, {}, Bookmarks::Added::Added, "A:first B:second C"},
      {"the same note again, another title", two, {"B", "other"}, {}, Bookmarks::Added::AlreadyThere, ""},
      {"no NoteId", two, {"", "nameless"}, {}, Bookmarks::Added::Full, ""},
      {"one more than the file keeps", Numbered(kMaxBookmarks), {"X", ""}, {}, Bookmarks::Added::Full, ""},
      {"the last one the file keeps", Numbered(kMaxBookmarks - 1), {"X", ""}, {}, Bookmarks::Added::Added,
       Shown(Numbered(kMaxBookmarks - 1)) + " X"},
      {"a title too long for the file", two, {"C", std::string(kMaxStateFileBytes, 't')}, {}, Bookmarks::Added::Full, ""},
      {"a state that is not kept anyway", two, {"C", "third"}, badZoom, Bookmarks::Added::Full, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bookmarks bookmarks;
    bookmarks.assign(row.before);
    // The copy is taken before add so a refused row can be compared with the list it started from;
    // an empty row.after means "expect this copy's text".
    Bookmarks unchanged = bookmarks;
    EXPECT_EQ(bookmarks.add(row.added, row.rest), row.outcome);
    EXPECT_EQ(Shown(bookmarks), row.after.empty() ? Shown(unchanged) : row.after);
    // Whatever was added reads back from the file.
    BookState state = row.rest;
    state.bookmarks = bookmarks.list();
    // Only a successful add is checked against BookStateProblem, together with the row's other
    // state, which proves every accepted bookmark still fits a file that reads back.
    if (row.outcome == Bookmarks::Added::Added) {
      EXPECT_FALSE(BookStateProblem(state));
    }
  }
}

TEST(Bookmarks, RemoveAndDropTitles) {
  struct Row {
    const char* name;
    std::string removed;
    bool found;
    std::string after;
  };
  const Row rows[] = {
      {"the first", "A", true, "B:second C:third"},
      {"the middle", "B", true, "A:first C:third"},
      {"a note never marked", "Z", false, "A:first B:second C:third"},
      {"an empty NoteId", "", false, "A:first B:second C:third"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bookmarks bookmarks;
    bookmarks.assign({{"A", "first"}, {"B", "second"}, {"C", "third"}});
    EXPECT_EQ(bookmarks.remove(row.removed), row.found);
    EXPECT_EQ(Shown(bookmarks), row.after);
    // Whether or not remove found the id, find must return nullptr for it afterwards, the empty
    // NoteId included.
    EXPECT_EQ(bookmarks.find(row.removed), nullptr);
  }

  Bookmarks bookmarks;
  bookmarks.assign({{"A", "first"}, {"B", "second"}, {"C", "third"}});
  // dropTitles clears the title of each bookmark whose NoteId the predicate accepts; here that is
  // every id but "B", giving "A B:second C".
  bookmarks.dropTitles([](const std::string& noteId) { return noteId != "B"; });
  EXPECT_EQ(Shown(bookmarks), "A B:second C");
}

}  // namespace
}  // namespace brenquil
