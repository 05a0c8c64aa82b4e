/*
 * WriteEpub turns an EpubSource into an export plan and streams the EPUB into a duplicate of the
 * given descriptor. EpubCache::get reserves an entry under the key, starts a detached thread
 * running make(), then waits on changed_ at most limits_.wait. make() writes and stats the file
 * without the lock, then under the lock marks the entry ready or failed, evicts to fit the limits
 * and notifies. An entry's serial is checked at each step, so a thread that finishes after its
 * entry was removed or replaced changes nothing.
 */
#include "serve/epub_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "archive/unique_fd.h"
#include "base/code_page.h"
#include "export/book_export.h"
#include "export/epub_pack.h"
#include "export/page_frame.h"
#include "reading/core/book_key.h"

namespace brenquil::serve {
using namespace brenquil::exporting;

void WriteEpub(const EpubSource& source, int fd, const std::atomic<bool>& stop) {
  ExportSource from;
  from.toc = source.toc;
  from.open = BookFileOpener(source.path, source.offset, source.archivePassword);
  from.anyNotePasswords = source.passwords;
  from.root = source.root;
  from.threads = 1;  // the server's own threads answer the other requests meanwhile
  from.info.title = source.title;
  std::string titles = source.title;
  // The language is guessed from the title and every entry's title together. A title that cannot
  // be converted adds only a space.
  for (const TocNode& node : source.toc) titles += " " + AnsiToUtf8(node.data.Title).value_or("");
  from.info.language = BookLanguage(titles);
  {
    // The scope closes this stream before the export opens the book again through `from.open`.
    TReadOnlyFileStream book(source.path, source.offset, std::numeric_limits<std::int64_t>::max());
    from.info.identifier = IdentifierFromKey(BookKey(book));
  }
  from.info.modified = UtcDateTime(source.modified);
  const ExportPlan plan = PlanExport(from);
  const int own = ::dup(fd);  // the stream closes its descriptor; the caller keeps `fd`
  if (own < 0) throw EFCreateError("epub", std::strerror(errno));
  TFileStream out(own, "epub");
  EpubPacker packer(out);
  // stop is checked before each file is added, so a stop ends the build between files.
  ExportEpub(from, plan, [&](ExportFile&& file) {
    if (stop) throw std::runtime_error("the server is stopping");
    packer.add(std::move(file));
  });
  packer.finish();
  out.Flush();
}

EpubCache::EpubCache(Limits limits) : limits_(limits) {}

EpubCache::~EpubCache() {
  // Once set, builds made by WriteEpub throw at their next file, so the wait below ends soon.
  // make() decrements building_ and notifies under the lock as its last act.
  stopping_ = true;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return building_ == 0; });
  }
  if (folder_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::string EpubCache::pathOf(std::uint64_t serial) const { return folder_ + "/" + std::to_string(serial) + ".epub"; }

void EpubCache::evict(const std::string& keep) {
  for (;;) {
    std::size_t ready = 0;
    const std::pair<const std::string, Entry>* oldest = nullptr;
    for (const auto& e : entries_) {
      if (!e.second.ready) continue;
      ++ready;
      // Only finished files count and can go. The file just made (`keep`) is never chosen, so a
      // new file is not removed before it is handed out.
      if (e.first != keep && (!oldest || e.second.used < oldest->second.used)) oldest = &e;
    }
    // Example: with files 16, a 17th ready file removes the least recently used one. The loop also
    // ends when only `keep` is left, even over the byte limit.
    if ((ready <= limits_.files && bytes_ <= limits_.bytes) || !oldest) return;
    ::unlink(pathOf(oldest->second.serial).c_str());
    bytes_ -= oldest->second.size;
    entries_.erase(oldest->first);
  }
}

std::optional<EpubCache::File> EpubCache::get(const std::string& key, Build build) {
  std::unique_lock lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    // With every builder busy, a new key gets nothing at once rather than a queue.
    if (building_ >= limits_.builders) return std::nullopt;
    if (folder_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brenquil-serve-XXXXXX";
      if (!::mkdtemp(pattern.data())) throw EFCreateError(pattern, std::strerror(errno));
      folder_ = pattern;
    }
    const std::uint64_t serial = ++serial_;
    // Inserted before the thread starts, so a second get() of the same key waits for this build
    // instead of starting another.
    it = entries_.emplace(key, Entry{serial, 0, 0, false, false}).first;
    ++building_;
    try {
      std::thread(&EpubCache::make, this, key, serial, std::move(build)).detach();
    } catch (...) {
      entries_.erase(it);
      --building_;
      throw;
    }
  }
  const std::uint64_t serial = it->second.serial;
  // Wakes when the entry is gone, replaced by a newer making, ready or failed, or when the wait
  // runs out.
  changed_.wait_for(lock, limits_.wait, [&] {
    const auto found = entries_.find(key);
    return found == entries_.end() || found->second.serial != serial || found->second.ready || found->second.failed;
  });
  it = entries_.find(key);
  if (it == entries_.end() || it->second.serial != serial) return std::nullopt;  // removed meanwhile
  if (it->second.failed) {
    // A failed entry is erased so that the next call builds again.
    entries_.erase(it);
    throw std::runtime_error("the EPUB could not be made");
  }
  if (!it->second.ready) return std::nullopt;
  const int fd = ::open(pathOf(serial).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFCreateError(pathOf(serial), std::strerror(errno));
  // Marks the last use for evict().
  it->second.used = ++clock_;
  return File{fd, it->second.size, serial};
}

void EpubCache::make(std::string key, std::uint64_t serial, Build build) {
  // folder_ is written by get() under the lock, so the path is read under it too.
  const std::string path = [&] {
    std::lock_guard lock(mutex_);
    return pathOf(serial);
  }();
  bool made = false;
  struct stat st{};
  try {
    UniqueFd out(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) throw EFCreateError(path, std::strerror(errno));
    build(out.get(), stopping_);
    made = ::fstat(out.get(), &st) == 0;
  } catch (...) {
    // Told to the requests that wait for it; the error itself is the book's, not theirs.
  }
  // A partial or failed file is removed before the entry is told.
  if (!made) ::unlink(path.c_str());
  // Nothing of this object is touched once the lock is let go: the destructor may run then.
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  // The entry may have been evicted or made anew meanwhile. Then only the count and the wake-up
  // below remain.
  if (it != entries_.end() && it->second.serial == serial) {
    if (made) {
      it->second.ready = true;
      it->second.size = static_cast<std::uint64_t>(st.st_size);
      it->second.used = ++clock_;
      bytes_ += it->second.size;
      evict(key);
    } else {
      it->second.failed = true;
    }
  }
  --building_;
  changed_.notify_all();
}

}  // namespace brenquil::serve
