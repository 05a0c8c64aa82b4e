#include "serve/library.h"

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

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::int64_t folderTime(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return -2;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

bool LooksLikeBook(const std::string& path) {
  if (EqualsIgnoreAsciiCase(FileExtension(path), ".bbg")) return true;
  try {
    return LocateAppendedBook(path).size > 0;
  } catch (const std::exception&) {
    return false;
  }
}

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
    const std::string path = ec ? given : absolute.lexically_normal().string();
    if (fs::is_directory(path, ec)) folders_.push_back(Folder{path, -1, {}});
    else files_.push_back(path);
  }
  const std::lock_guard lock(mutex_);
  for (const std::string& file : files_) add(file);
  rescan();
}

void Library::add(const std::string& path) {
  const std::string id = IdOf(path);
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
    for (fs::directory_iterator it(folder.path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      const std::string path = it->path().string();
      if (LooksLikeBook(path)) found.push_back(path);
    }
    for (const std::string& gone : folder.books)
      if (std::find(found.begin(), found.end(), gone) == found.end() &&
          std::find(files_.begin(), files_.end(), gone) == files_.end())
        books_.erase(IdOf(gone));
    for (const std::string& path : found) add(path);
    folder.books = std::move(found);
  }
}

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

bool Library::refresh(ServedBook& book) {
  const std::optional<FileIdentity> now = identityOf(book.path);
  if (!now) {
    book.file.reset();
    return false;
  }
  if (book.file && *now == book.identity) return true;
  if (!book.file && *now == book.identity && book.generation > 0) return false;  // failed as it is
  book.file.reset();
  book.titles.clear();
  book.parents.clear();
  book.inLockedBranch.clear();
  book.firstEntry.clear();
  book.identity = *now;
  ++book.generation;
  try {
    book.file = opener_(book.path);
  } catch (const std::exception&) {
    return false;
  }
  for (const TocNode& node : book.file->toc()) {
    book.firstEntry.emplace(node.data.NoteId, book.titles.size());
    book.titles.push_back(AnsiToUtf8(node.data.Title).value_or(node.data.Title));
    book.parents.push_back(node.parent);
    // Parents come before their children.
    book.inLockedBranch.push_back(node.data.locked() ||
                                  (node.parent >= 0 && book.inLockedBranch[static_cast<std::size_t>(node.parent)]));
  }
  book.title = book.file->title();
  if (book.title.empty()) book.title = fs::path(book.path).filename().string();
  return true;
}

HeldBook Library::hold(const std::string& id) {
  std::shared_ptr<ServedBook> book;
  {
    const std::lock_guard lock(mutex_);
    rescan();
    const auto it = books_.find(id);
    if (it == books_.end()) return {};
    book = it->second;
  }
  HeldBook held{book, std::unique_lock(book->mutex)};
  if (!refresh(*book)) return {};
  return held;
}

}  // namespace brenquil::serve
