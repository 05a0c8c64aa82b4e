#include "serve/epub_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "archive/unique_fd.h"
#include "base/code_page.h"
#include "export/book_export.h"
#include "export/epub_pack.h"
#include "export/page_frame.h"
#include "reading/core/book_key.h"

namespace brenquil::serve {
namespace {

using namespace brenquil::exporting;

class FileBook : public OpenedBook {
 public:
  FileBook(const std::string& path, std::int64_t offset, const std::string& password)
      : stream_(path, offset, std::numeric_limits<std::int64_t>::max()) {
    archive_.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
    archive_.OpenArchive(stream_, false);
    archive_.Password = password;
  }
  TBaseArchiver& archive() override { return archive_; }

 private:
  TReadOnlyFileStream stream_;
  TArchiver archive_;
};

std::string isoDate(std::time_t time) {
  std::tm tm{};
  ::gmtime_r(&time, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

void WriteEpub(const EpubSource& source, int fd) {
  ExportSource from;
  from.toc = source.toc;
  from.open = [&source]() { return std::make_unique<FileBook>(source.path, source.offset, source.archivePassword); };
  from.anyNotePasswords = source.passwords;
  from.root = source.root;
  from.threads = 1;  // the server's own threads answer the other requests meanwhile
  from.info.title = source.title;
  std::string titles = source.title;
  for (const TocNode& node : source.toc) titles += " " + AnsiToUtf8(node.data.Title).value_or("");
  from.info.language = BookLanguage(titles);
  {
    TReadOnlyFileStream book(source.path, source.offset, std::numeric_limits<std::int64_t>::max());
    from.info.identifier = IdentifierFromKey(BookKey(book));
  }
  from.info.modified = isoDate(source.modified);
  const ExportPlan plan = PlanExport(from);
  const int own = ::dup(fd);  // the stream closes its descriptor; the caller keeps `fd`
  if (own < 0) throw EFCreateError("epub", std::strerror(errno));
  TFileStream out(own, "epub");
  EpubPacker packer(out);
  ExportEpub(from, plan, [&](ExportFile&& file) { packer.add(std::move(file)); });
  packer.finish();
  out.Flush();
}

EpubCache::EpubCache(Limits limits) : limits_(limits) {}

EpubCache::~EpubCache() {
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
      if (e.first != keep && (!oldest || e.second.used < oldest->second.used)) oldest = &e;
    }
    if ((ready <= limits_.files && bytes_ <= limits_.bytes) || !oldest) return;
    ::unlink(pathOf(oldest->second.serial).c_str());
    bytes_ -= oldest->second.size;
    entries_.erase(oldest->first);
  }
}

std::optional<EpubCache::File> EpubCache::get(const std::string& key, const std::function<void(int fd)>& build) {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + limits_.wait;
  for (;;) {
    const auto it = entries_.find(key);
    if (it != entries_.end() && it->second.ready) {
      const int fd = ::open(pathOf(it->second.serial).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw EFCreateError(pathOf(it->second.serial), std::strerror(errno));
      it->second.used = ++clock_;
      return File{fd, it->second.size, it->second.serial};
    }
    if (it == entries_.end() && building_ < limits_.builders) break;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  }
  if (folder_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brenquil-serve-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw EFCreateError(pattern, std::strerror(errno));
    folder_ = pattern;
  }
  const std::uint64_t serial = ++serial_;
  entries_[key] = Entry{serial, 0, 0, false};
  ++building_;
  const std::string path = pathOf(serial);
  lock.unlock();

  const auto forget = [&] {
    ::unlink(path.c_str());
    std::lock_guard relock(mutex_);
    entries_.erase(key);
    --building_;
    changed_.notify_all();
  };
  struct stat st{};
  try {
    UniqueFd out(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) throw EFCreateError(path, std::strerror(errno));
    build(out.get());
    if (::fstat(out.get(), &st) != 0) throw EFCreateError(path, std::strerror(errno));
  } catch (...) {
    forget();
    throw;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    forget();
    throw EFCreateError(path, std::strerror(error));
  }
  lock.lock();
  Entry& entry = entries_[key];
  entry.ready = true;
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.used = ++clock_;
  bytes_ += entry.size;
  --building_;
  evict(key);
  changed_.notify_all();
  return File{fd, static_cast<std::uint64_t>(st.st_size), serial};
}

}  // namespace brenquil::serve
