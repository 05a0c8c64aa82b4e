// The place saved for the open book: saved only while a folder remembers books and the book has
// a key, never a state the file would not read back, and a folder that refuses the file costs
// the place, not the session. Each row opens a book, perhaps changes something, saves, and says
// whether the save took and what the next opening of the book finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "reading/core/saved_place.h"
#include "tests/support_source_tree.h"

namespace brenquil {
namespace {

const std::string kKey = "0123456789abcdef";

BookState Place(int scroll) {
  BookState state;
  state.noteId = "N00000000000000042";
  state.scroll = scroll;
  state.bookmarks = {{"N00000000000000001", "first"}};
  return state;
}

TEST(SavedPlace, SavesOnlyWhatTheNextOpeningCanFind) {
  struct Row {
    const char* name;
    const char* folder;  // below the test's folder; null: remembers nothing
    std::string key;     // the opened book's
    std::function<void(SavedPlace&)> before = nullptr;  // between opening and saving
    BookState saved = Place(100);
    bool saves = true;
    std::optional<int> found = 100;  // the scroll the next opening finds; nothing: no place
  };
  BookState badZoom = Place(300);
  badZoom.zoomPercent = 10;
  const Row rows[] = {
      {.name = "a remembered book", .folder = "state", .key = kKey},
      {.name = "remembering nothing", .folder = nullptr, .key = kKey, .saves = false, .found = std::nullopt},
      {.name = "a book without a key", .folder = "state", .key = "", .saves = false, .found = 200},
      {.name = "a book closed", .folder = "state", .key = kKey, .before = [](SavedPlace& p) { p.close(); },
       .saves = false, .found = 200},
      {.name = "a state the file would not keep", .folder = "state", .key = kKey, .saved = badZoom, .saves = false,
       .found = 200},
      {.name = "a folder the system refuses", .folder = "file/state", .key = kKey, .saves = false,
       .found = std::nullopt},
      {.name = "everything forgotten", .folder = "state", .key = kKey,
       .before = [](SavedPlace& p) { p.forgetAll(); }, .saves = false, .found = std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempFolder temp;
    temp.write("file", "a file where a folder should be");
    const auto folder = [&]() -> std::optional<std::filesystem::path> {
      if (!row.folder) return std::nullopt;
      return temp / row.folder;
    };
    // An earlier session left the book at 200 (where the folder takes it).
    {
      SavedPlace earlier;
      earlier.rememberIn(folder());
      earlier.open(kKey);
      earlier.save(Place(200));
    }
    SavedPlace place;
    place.rememberIn(folder());
    place.open(row.key);
    if (row.before) row.before(place);
    EXPECT_EQ(place.save(row.saved), row.saves);

    SavedPlace next;
    next.rememberIn(folder());
    const std::optional<BookState> found = next.open(kKey);
    EXPECT_EQ(found.has_value(), row.found.has_value());
    if (found && row.found) {
      EXPECT_EQ(found->scroll, *row.found);
      EXPECT_EQ(found->bookmarks, Place(0).bookmarks);
    }
    EXPECT_EQ(next.bookRemembered(), row.folder != nullptr);
  }
}

}  // namespace
}  // namespace brenquil
