#pragma once

// The books a server serves: files named on its command line and every book in the folders
// named there. A folder is listed again when its own time stamp changes (a book added, removed
// or renamed); a book is opened again when its file changes (device, inode, size or time), and a
// book whose file has gone is no longer served.
//
// Each book is shared by the worker threads behind a mutex of its own: its archive reads one
// member at a time, while other books answer in parallel. A request that what was kept can
// answer only glances at its book (the file's identity and the book's generation, under a
// lock of their own), so that it never waits behind a slow request on the same book.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiver.h"
#include "book/core/entry_visibility.h"
#include "book/core/first_entries.h"
#include "book/core/toc.h"
#include "search/core/query.h"
#include "search/core/search_types.h"

namespace brenquil::serve {

// One book file opened as the reader opens it (its archive password from its header, its
// outline read), with the reader's rules for its passwords and its search. The command-line
// tool makes these; the server never opens a book any other way. Its calls are made with the
// served book's mutex held: its archive, its outline's index and its search are one thread's
// at a time.
class BookFileAccess {
 public:
  virtual ~BookFileAccess() = default;
  virtual TArchiver& archive() = 0;
  // Where the book starts in its file: past the program of a reader copy, else 0.
  virtual std::int64_t offset() const = 0;
  // The title of the book's settings line, in UTF-8; empty when it has none.
  virtual std::string title() const = 0;
  // The outline as an index over its packed lines: a book of a million entries costs some
  // 20 bytes an entry here, not a record of nine strings each.
  virtual const TocIndex& toc() const = 0;
  // Each note's first entry.
  virtual const std::shared_ptr<const FirstEntries>& firstEntries() const = 0;
  virtual bool hasPassword() const = 0;
  // True when the book has no password or one of `passwords` (UTF-8) is it.
  virtual bool passwordGiven(const std::vector<std::string>& passwords) const = 0;
  // What of the outline may be shown given `passwords`.
  virtual EntryVisibility outline(const std::vector<std::string>& passwords) = 0;
  struct Found {
    SearchResult result;
    EntryVisibility visibility;  // what the hits' texts may show
  };
  virtual Found search(const Query& query, std::size_t limit, const std::vector<std::string>& passwords) = 0;
};

// Opens the book in the file at `path`; throws when it is not a readable book.
using BookOpener = std::function<std::unique_ptr<BookFileAccess>(const std::string& path)>;

// What tells one version of a file from the next.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The titles of a book's entries in UTF-8, one after another in one block.
class TitleStore {
 public:
  void clear();
  void add(std::string_view title);
  std::string_view operator[](std::size_t entry) const {
    return std::string_view(bytes_).substr(start_[entry], start_[entry + 1] - start_[entry]);
  }
  std::size_t size() const { return start_.size() - 1; }
  std::size_t bytes() const { return bytes_.capacity() + start_.capacity() * sizeof(std::uint32_t); }

 private:
  std::string bytes_;
  std::vector<std::uint32_t> start_ = {0};  // of each title in bytes_, and the end
};

// What a request may know of a book without holding it: the book as last opened, while its
// file is still the one opened.
struct BookGlance {
  std::uint64_t generation = 0;
  bool hasPassword = false;
};

// One served book; its fields are read and changed under `mutex` only, but for `identity`,
// `opened` and `glance`, which change under both `mutex` and `glanceMutex` and are read under
// either.
struct ServedBook {
  std::string id;    // in addresses: a hash of the path, the same across rescans and restarts
  std::string path;  // the file
  std::mutex mutex;
  std::unique_ptr<BookFileAccess> file;  // null when it could not be opened
  std::uint64_t generation = 0;   // goes up with every opening
  std::string title;              // UTF-8: the book's title, else its file name
  TitleStore titles;              // by entry
  // By entry: kLockedEntry for a locked entry, kInLockedBranch when it or an entry above it is one.
  std::vector<std::uint8_t> flags;
  static constexpr std::uint8_t kLockedEntry = 1, kInLockedBranch = 2;
  bool lockedEntry(std::size_t entry) const { return flags[entry] & kLockedEntry; }
  bool inLockedBranch(std::size_t entry) const { return flags[entry] & kInLockedBranch; }
  std::size_t noteCount() const { return file ? file->firstEntries()->size() : 0; }

  std::mutex glanceMutex;
  FileIdentity identity;  // of the file opened (or that failed to open)
  bool opened = false;    // `file` is open
  BookGlance glance;
};

// A served book held for one request: its mutex locked, its file current.
struct HeldBook {
  std::shared_ptr<ServedBook> book;
  std::unique_lock<std::mutex> lock;
  explicit operator bool() const { return book != nullptr; }
  ServedBook* operator->() const { return book.get(); }
};

class Library {
 public:
  // `paths` are book files and folders, relative to the working folder or absolute; a path
  // that is neither is an error of the caller's.
  Library(std::vector<std::string> paths, BookOpener opener);

  // The ids of every book served now, sorted by title.
  std::vector<std::string> ids();
  // The book `id` with its lock held, opened again when its file changed; empty when there is
  // no such book, when its file has gone, or when it cannot be opened.
  HeldBook hold(const std::string& id);
  // The book `id` as it was last opened, without waiting for its lock, when its file is still
  // the one opened; nothing when there is no such book or hold() has to open it (again). What
  // was made of that opening (its generation) is still good to answer with.
  std::optional<BookGlance> glance(const std::string& id);

  // The id a book's path (absolute and normal, as the library keeps it) is served under.
  static std::string IdOf(const std::string& path);

 private:
  struct Folder {
    std::string path;
    std::int64_t mtimeNs = -1;
    std::vector<std::string> books;  // the paths found at the last listing
  };
  // Lists the folders whose time stamp changed and updates books_; called with mutex_ held.
  void rescan();
  void add(const std::string& path);
  // The book `id`, or null; rescans the folders first.
  std::shared_ptr<ServedBook> find(const std::string& id);
  // Opens the book again when its file changed; false when the file has gone or fails.
  bool refresh(ServedBook& book);

  BookOpener opener_;
  std::vector<std::string> files_;
  std::vector<Folder> folders_;
  std::mutex mutex_;  // guards folders_ and books_, never held while a book is read
  std::map<std::string, std::shared_ptr<ServedBook>> books_;  // by id
};

// True when the file at `path` is one a folder serves: a .bbg file or a reader copy carrying a
// book.
bool LooksLikeBook(const std::string& path);

}  // namespace brenquil::serve
