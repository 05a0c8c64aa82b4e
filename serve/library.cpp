/*
 * Keeps the set of served books, keyed by a hash of each absolute, normalized path. A folder is
 * listed again only when its stat time changes, and a book is reopened when its file's device,
 * inode, size or nanosecond mtime differs from the version last tried. The constructor sorts the
 * given paths into files and folders and adds them under mutex_; ids(), find() and hold() rescan
 * first. hold() locks the book's own mutex around refresh(), which rebuilds the titles and lock
 * flags from the outline. glance() reads only what is kept under glanceMutex, so it answers
 * nothing whenever hold() would have to reopen the book.
 */
#include "serve/library.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/code_page.h"
#include "base/text_util.h"
#include "book/core/book_offset.h"

namespace brenquil::serve {
namespace fs = std::filesystem;
namespace {

// Only a regular file has an identity; a missing path or a folder gives nothing, which refresh()
// takes as the file being gone.
std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The -2 for a failed stat differs from the -1 a Folder starts with, so a missing folder is still
// listed once (finding nothing) and then skipped. A folder that vanishes later is listed once
// more, dropping its books.
std::int64_t folderTime(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return -2;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// A .bbg extension in any ASCII case is enough. Otherwise the file counts only when
// LocateAppendedBook finds a non-empty book, and any exception it throws means no book.
bool LooksLikeBook(const std::string& path) {
  if (EqualsIgnoreAsciiCase(FileExtension(path), ".bbg")) return true;
  try {
    return LocateAppendedBook(path).size > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// 64-bit FNV-1a over the path's bytes, printed as 16 lower-case hex digits, so one path always
// gives one id.
std::string Library::IdOf(const std::string& path) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : path) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

Library::Library(std::vector<std::string> paths, BookOpener opener) : opener_(std::move(opener)) {
  for (const std::string& given : paths) {
    // One name for one file, however it was given: a book named and found in a folder is served
    // once, under one id.
    std::error_code ec;
    const fs::path absolute = fs::absolute(given, ec);
    // When fs::absolute fails, the path is kept as it was given.
    const std::string path = ec ? given : absolute.lexically_normal().string();
    if (fs::is_directory(path, ec)) folders_.push_back(Folder{path, -1, {}});
    else files_.push_back(path);
  }
  // add() and rescan() expect mutex_ to be held.
  const std::lock_guard lock(mutex_);
  for (const std::string& file : files_) add(file);
  rescan();
}

void Library::add(const std::string& path) {
  const std::string id = IdOf(path);
  // A path added twice, such as a file named and also found in a folder, keeps its first
  // ServedBook. Nothing is opened here; the first hold() opens it.
  if (books_.count(id)) return;
  auto book = std::make_shared<ServedBook>();
  book->id = id;
  book->path = path;
  books_.emplace(id, std::move(book));
}

void Library::rescan() {
  for (Folder& folder : folders_) {
    const std::int64_t now = folderTime(folder.path);
    if (now == folder.mtimeNs) continue;
    folder.mtimeNs = now;
    std::vector<std::string> found;
    std::error_code ec;
    // A listing error ends the loop, so only the books found before it count and the rest are
    // dropped below.
    for (fs::directory_iterator it(folder.path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      const std::string path = it->path().string();
      if (LooksLikeBook(path)) found.push_back(path);
    }
    // A book listed last time but not now is erased, unless it was also named as a file. Requests
    // already holding its shared_ptr keep it alive.
    for (const std::string& gone : folder.books)
      if (std::find(found.begin(), found.end(), gone) == found.end() &&
          std::find(files_.begin(), files_.end(), gone) == files_.end())
        books_.erase(IdOf(gone));
    for (const std::string& path : found) add(path);
    folder.books = std::move(found);
  }
}

// The pairs sort by path first, so the ids come out in path order.
std::vector<std::string> Library::ids() {
  std::vector<std::pair<std::string, std::string>> byPath;
  {
    const std::lock_guard lock(mutex_);
    rescan();
    for (const auto& [id, book] : books_) byPath.emplace_back(book->path, id);
  }
  std::sort(byPath.begin(), byPath.end());
  std::vector<std::string> ids;
  for (auto& [path, id] : byPath) ids.push_back(std::move(id));
  return ids;
}

// Leaving the single start of 0 keeps size() at 0 and the offsets valid. shrink_to_fit hands the
// memory back.
void TitleStore::clear() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  start_.assign(1, 0);
  start_.shrink_to_fit();
}

void TitleStore::add(std::string_view title) {
  // Offsets are 32-bit, so all the titles together must fit in 4 GiB. The throw is caught in
  // refresh() as a failed opening.
  if (bytes_.size() + title.size() > UINT32_MAX) throw std::length_error("titles beyond 4 GiB");
  bytes_ += title;
  start_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

bool Library::refresh(ServedBook& book) {
  const std::optional<FileIdentity> now = identityOf(book.path);
  // Marking the book as not opened under glanceMutex stops glance() from answering for a file that
  // has gone. The identity is left as it was.
  if (!now) {
    const std::lock_guard glance(book.glanceMutex);
    book.opened = false;
    book.file.reset();
    return false;
  }
  if (book.file && *now == book.identity) return true;
  // Generation above 0 means this very version was already tried and failed, so it is not retried
  // until the file changes. The all-zero starting identity never reaches here with generation 0.
  if (!book.file && *now == book.identity && book.generation > 0) return false;  // failed as it is
  {
    // The identity is recorded before the attempt, so a failure is remembered against this version
    // of the file.
    const std::lock_guard glance(book.glanceMutex);
    book.opened = false;
    book.identity = *now;
  }
  book.file.reset();
  book.titles.clear();
  book.flags.clear();
  book.flags.shrink_to_fit();
  // The generation counts every attempt, failed ones included.
  ++book.generation;
  try {
    book.file = opener_(book.path);
    const TocIndex& toc = book.file->toc();
    book.flags.assign(toc.size(), 0);
    for (const std::uint32_t locked : toc.lockedEntries()) book.flags[locked] |= ServedBook::kLockedEntry;
    std::string line;
    for (std::size_t i = 0; i < toc.size(); ++i) {
      line = toc.line(i);
      // substr throws when a line is shorter than kTocTitleOffset, which is caught below as a
      // failed opening.
      const std::string_view title = std::string_view(line).substr(kTocTitleOffset);
      const std::optional<std::string> utf8 = AnsiToUtf8(title);
      // A title that does not convert from the code page is kept as its raw bytes.
      book.titles.add(utf8 ? std::string_view(*utf8) : title);
      // Parents come before their children.
      const int parent = toc.parent(i);
      // Because parents come first, the parent's flag is already final when entry i is reached.
      // The parent < i test ignores any parent index that is not earlier.
      if (book.lockedEntry(i) ||
          (parent >= 0 && static_cast<std::size_t>(parent) < i && book.inLockedBranch(static_cast<std::size_t>(parent))))
        book.flags[i] |= ServedBook::kInLockedBranch;
    }
  } catch (const std::exception&) {
    book.file.reset();
    book.titles.clear();
    book.flags.clear();
    return false;
  }
  // Reading and sorting a large outline churns the heap: what it freed goes back to the
  // system (some 20 MiB after a million entries), not kept for allocations that never come.
  malloc_trim(0);
  book.title = book.file->title();
  if (book.title.empty()) book.title = fs::path(book.path).filename().string();
  const std::lock_guard glance(book.glanceMutex);
  // The glance is published last, after file, title and titles are all set.
  book.glance = BookGlance{book.generation, book.file->hasPassword()};
  book.opened = true;
  return true;
}

std::shared_ptr<ServedBook> Library::find(const std::string& id) {
  const std::lock_guard lock(mutex_);
  rescan();
  const auto it = books_.find(id);
  return it == books_.end() ? nullptr : it->second;
}

// The book's mutex is taken before refresh() and stays held inside the returned HeldBook. An empty
// return releases it.
HeldBook Library::hold(const std::string& id) {
  std::shared_ptr<ServedBook> book = find(id);
  if (!book) return {};
  HeldBook held{book, std::unique_lock(book->mutex)};
  if (!refresh(*book)) return {};
  return held;
}

std::optional<BookGlance> Library::glance(const std::string& id) {
  const std::shared_ptr<ServedBook> book = find(id);
  if (!book) return std::nullopt;
  // The file is stat'ed again before glanceMutex is taken, so a changed file gives nothing without
  // waiting on book->mutex.
  const std::optional<FileIdentity> now = identityOf(book->path);
  const std::lock_guard lock(book->glanceMutex);
  if (!now || !book->opened || !(*now == book->identity)) return std::nullopt;
  return book->glance;
}

}  // namespace brenquil::serve
