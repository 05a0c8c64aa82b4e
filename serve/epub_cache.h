#pragma once

// The EPUBs the server makes on request. Making one of a big book takes seconds, so each is
// written once into a private folder (made on first use, removed with the cache) and served
// from there while it is wanted: at most `files` of them and `bytes` together, the least used
// removed first, and at most `builders` made at a time. A file handed out stays readable after
// it is removed from the folder, until its answer is sent.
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

// Writes the EPUB of `source` to `fd` (empty, open for reading and writing). Throws the archive's errors.
void WriteEpub(const EpubSource& source, int fd);

class EpubCache {
 public:
  struct Limits {
    std::size_t files = 16;
    std::uint64_t bytes = std::uint64_t{1} << 30;
    unsigned builders = 2;
    std::chrono::seconds wait{20};  // for a slot to make one in, or for another's making
  };
  explicit EpubCache(Limits limits);
  ~EpubCache();
  EpubCache(const EpubCache&) = delete;
  EpubCache& operator=(const EpubCache&) = delete;

  struct File {
    int fd = -1;  // open for reading; the caller closes it
    std::uint64_t size = 0;
    std::uint64_t serial = 0;  // tells one making of a file from every other
  };
  // The file under `key`, made by `build` (which writes to the descriptor it is given) when
  // there is none. Nothing when every builder stayed busy for the wait; throws what `build`
  // throws, and EFCreateError when the folder or the file cannot be made.
  std::optional<File> get(const std::string& key, const std::function<void(int fd)>& build);

 private:
  struct Entry {
    std::uint64_t serial = 0;
    std::uint64_t size = 0;
    std::uint64_t used = 0;  // the clock at its last use
    bool ready = false;
  };
  std::string pathOf(std::uint64_t serial) const;
  void evict(const std::string& keep);  // with mutex_ held

  Limits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string folder_;  // "" until first needed
  std::map<std::string, Entry> entries_;
  std::uint64_t serial_ = 0, clock_ = 0, bytes_ = 0;
  unsigned building_ = 0;
};

}  // namespace brenquil::serve
