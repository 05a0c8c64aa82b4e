#pragma once

// The EPUBs the server makes on request. Making one of a big book takes seconds, so each is
// written once into a private folder (made on first use, removed with the cache) and served
// from there while it is wanted: at most `files` of them and `bytes` together, the least used
// removed first. At most `builders` are made at a time, each on a thread of its own, so that a
// request waits for its file only `wait` and the server's own threads keep answering: a file
// not made by then is asked for again later. A file handed out stays readable after it is
// removed from the folder, until its answer is sent.
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "book/core/toc.h"

namespace brenquil::serve {

// A book (or one entry's branch) to make an EPUB of, as a session may see it.
struct EpubSource {
  std::string path;              // the book's file
  std::int64_t offset = 0;       // where the book starts in it
  std::string archivePassword;   // the archive's, as the served book has it
  std::vector<TocNode> toc;
  std::string title;             // UTF-8
  std::time_t modified = 0;
  std::optional<std::size_t> root;   // the branch; nothing: the whole book
  std::vector<std::string> passwords;  // the session's, tried on every locked note
};

// Writes the EPUB of `source` to `fd` (empty, open for reading and writing). Throws the
// archive's errors, and std::runtime_error once `stop` is set.
void WriteEpub(const EpubSource& source, int fd, const std::atomic<bool>& stop);

class EpubCache {
 public:
  struct Limits {
    std::size_t files = 16;
    std::uint64_t bytes = std::uint64_t{1} << 30;
    unsigned builders = 1;
    std::chrono::milliseconds wait{3000};  // for a file being made
  };
  explicit EpubCache(Limits limits);
  // Stops the files being made and waits for their threads; removes the folder.
  ~EpubCache();
  EpubCache(const EpubCache&) = delete;
  EpubCache& operator=(const EpubCache&) = delete;

  struct File {
    int fd = -1;  // open for reading; the caller closes it
    std::uint64_t size = 0;
    std::uint64_t serial = 0;  // tells one making of a file from every other
  };
  // Writes a file to `fd`; throws to give up, and should once `stop` is set.
  using Build = std::function<void(int fd, const std::atomic<bool>& stop)>;
  // The file under `key`, made by `build` when there is none. Nothing when it is not made
  // within the wait, or when every builder is busy (ask again later). Throws EFCreateError when
  // the folder cannot be made, and std::runtime_error when the making failed (the next call
  // tries again).
  std::optional<File> get(const std::string& key, Build build);

 private:
  struct Entry {
    std::uint64_t serial = 0;
    std::uint64_t size = 0;
    std::uint64_t used = 0;  // the clock at its last use
    bool ready = false;
    bool failed = false;
  };
  std::string pathOf(std::uint64_t serial) const;
  void evict(const std::string& keep);  // with mutex_ held
  void make(std::string key, std::uint64_t serial, Build build);  // on a thread of its own

  Limits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string folder_;  // "" until first needed
  std::map<std::string, Entry> entries_;
  std::uint64_t serial_ = 0, clock_ = 0, bytes_ = 0;
  unsigned building_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace brenquil::serve
