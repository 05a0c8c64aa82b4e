#pragma once

// The books a server serves: files named on its command line and every book in the folders
// named there. A folder is listed again when its own time stamp changes (a book added, removed
// or renamed); a book is opened again when its file changes (device, inode, size or time), and a
// book whose file has gone is no longer served.
//
// Each book is shared by the worker threads behind a mutex of its own: its archive reads one
// member at a time, while other books answer in parallel.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "book/core/entry_visibility.h"
#include "book/core/toc.h"
#include "search/core/query.h"
#include "search/core/search_types.h"

namespace brenquil::serve {

// One book file opened as the reader opens it (its archive password from its header, its
// outline read), with the reader's rules for its passwords and its search. The command-line
// tool makes these; the server never opens a book any other way.
class BookFileAccess {
 public:
  virtual ~BookFileAccess() = default;
  virtual TArchiver& archive() = 0;
  // Where the book starts in its file: past the program of a reader copy, else 0.
  virtual std::int64_t offset() const = 0;
  // The title of the book's settings line, in UTF-8; empty when it has none.
  virtual std::string title() const = 0;
  virtual const std::vector<TocNode>& toc() const = 0;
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

// One served book; its fields are read and changed under `mutex` only.
struct ServedBook {
  std::string id;    // in addresses: a hash of the path, the same across rescans and restarts
  std::string path;  // the file
  std::mutex mutex;
  std::unique_ptr<BookFileAccess> file;  // null when it could not be opened
  FileIdentity identity;
  std::uint64_t generation = 0;   // goes up with every opening
  std::string title;              // UTF-8: the book's title, else its file name
  std::vector<std::string> titles;  // UTF-8, by entry
  std::vector<int> parents;         // by entry
  std::vector<bool> inLockedBranch;  // by entry: it or an entry above it is a locked entry
  std::map<std::string, std::size_t, std::less<>> firstEntry;  // NoteId → its first entry; its size is the note count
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
