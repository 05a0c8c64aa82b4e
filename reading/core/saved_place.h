#pragma once

// Where the reader left off in the open book: the folder books are remembered in (none: this
// session remembers nothing) and the key of the open book (none: it is not remembered).
#include <filesystem>
#include <optional>
#include <string>

#include "reading/core/reading_state.h"

namespace brenquil {

class SavedPlace {
 public:
  // Remembers books in `folder`; nothing remembers nothing (--no-remember).
  void rememberIn(std::optional<std::filesystem::path> folder);
  bool remembering() const { return store_.has_value(); }

  // A book was opened under `bookKey` (empty: it has none): the state saved for it, if any.
  // Without a folder the book is not remembered.
  std::optional<BookState> open(std::string bookKey);
  // The book closed: nothing more is saved for it.
  void close() { bookKey_.clear(); }
  // The open book is remembered: its state is saved.
  bool bookRemembered() const { return !bookKey_.empty(); }

  // Saves `state` for the open book. A state the file would not read back is not saved, and a
  // file that cannot be written costs the next opening its place, nothing more: both false.
  bool save(const BookState& state) const;

  // Forgets every remembered book, and remembers nothing more in this session. A folder the
  // system refuses throws std::system_error.
  void forgetAll();

 private:
  std::optional<ReadingStateStore> store_;
  std::string bookKey_;
};

}  // namespace brenquil
