#pragma once

// Where the reader left off in each book, and the book's bookmarks: one small file per book in
// a per-user folder, named by the book's key (book_key.h). It holds NoteIds, a scroll offset,
// the zoom, the dark-mode choice and bookmark titles — never note text, a password or a path.
//
// The file is text: a first line naming the format and its version, then key=value lines, then
// a closing line, so that a file cut short anywhere reads as damaged:
//
//   brenquil-reading-state 1
//   note=<NoteId of the last entry shown>
//   scroll=<vertical offset, 0 or more>
//   zoom=<percent, 50 to 300>
//   dark=<0 or 1>
//   bookmark=<NoteId><TAB><title>        (repeated, in menu order)
//   end
//
// Values are bytes with backslash, control characters and DEL escaped (\\, \n, \r, \t, \xHH),
// so a title holding "=", a tab or a newline round-trips. Every key but "bookmark" appears
// exactly once, in any order; bookmark lines keep their order.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil {

struct Bookmark {
  std::string noteId;
  std::string title;  // UTF-8, as shown in the bookmarks menu
  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

struct BookState {
  std::string noteId;  // the last entry shown; empty when none was
  int scroll = 0;
  int zoomPercent = 100;
  bool dark = false;
  std::vector<Bookmark> bookmarks;
  friend bool operator==(const BookState&, const BookState&) = default;
};

// Limits beyond which a state file counts as damaged; save() refuses a state that breaks them.
inline constexpr int kMinZoomPercent = 50;
inline constexpr int kMaxZoomPercent = 300;
inline constexpr std::size_t kMaxBookmarks = 1000;
inline constexpr std::size_t kMaxStateFileBytes = 64 * 1024;

// The file's text for `state`, whether or not it keeps the limits.
std::string EncodeBookState(const BookState& state);
// The state in `text`; nothing when the text is damaged in any way: a wrong first line or
// version, an unknown, repeated or missing key, a bad escape, a value out of its limits, a
// bookmark without a NoteId, no closing line, or more than kMaxStateFileBytes.
std::optional<BookState> DecodeBookState(std::string_view text);
// Why `state` would not be read back (a limit it breaks, or its text being too long); nothing
// when it keeps every limit. A window asks before adding a bookmark.
std::optional<std::string> BookStateProblem(const BookState& state);
// A key that may name a state file: 1 to 64 lowercase hex digits, as BookKey makes them. Only
// such a key becomes part of a file name, so no key can reach outside the folder.
bool IsValidBookKey(std::string_view key);

// The reading states in one folder. Errors: an invalid key or a state that breaks the limits
// throws std::invalid_argument; a folder or file the system refuses throws std::system_error.
// Reading never throws for a file's content: a damaged or unreadable file reads as none.
class ReadingStateStore {
 public:
  explicit ReadingStateStore(std::filesystem::path folder);

  // $XDG_STATE_HOME/brenquil when that is set to an absolute path, else
  // $HOME/.local/state/brenquil (the account's home when HOME is unset). std::runtime_error
  // when there is no home at all.
  static std::filesystem::path DefaultFolder();

  const std::filesystem::path& folder() const { return folder_; }

  // The state saved for `bookKey`; nothing when there is none or its file is damaged,
  // unreadable, not a regular file or over kMaxStateFileBytes.
  std::optional<BookState> load(const std::string& bookKey) const;

  // Replaces the state of `bookKey` atomically: the text goes to a new temporary file in the
  // folder (mode 0600), is synced, and is renamed over "<bookKey>.state", so a crash leaves the
  // old state or the new one, never half of one. Creates missing folders with mode 0700 and
  // makes the store's own folder 0700 when it was wider: bookmarks tell what someone reads.
  void save(const std::string& bookKey, const BookState& state) const;

  // Removes every state file of this folder, and temporary files a crash left behind; other
  // files, and anything that is not a regular file, stay. No folder: nothing to do.
  void forgetAll() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace brenquil
