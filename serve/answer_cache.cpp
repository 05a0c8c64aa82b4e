/*
 * Keeps answers in one list ordered by use, newest first, with a hash map from the joined book,
 * generation and key to each list node, and the newest generation seen for each book. findItem and
 * put both take the mutex and call current() first, so an older generation is refused and a newer
 * one drops that book's entries before anything else happens. A lookup moves the hit to the front;
 * a store replaces the same key, then drops entries from the back until the new one fits.
 */
#include "serve/answer_cache.h"

namespace brenquil::serve {
namespace {

// What an entry costs besides its item and key: its list node, its map node and their pointers.
constexpr std::size_t kEntryOverhead = 160;

// The newline separators keep the three parts apart: book "a", generation 3 and key "x" give
// "a\n3\nx".
std::string fullKey(const std::string& book, std::uint64_t generation, const std::string& key) {
  return book + '\n' + std::to_string(generation) + '\n' + key;
}

}  // namespace

AnswerCache::AnswerCache(std::size_t bytes) : limit_(bytes) {}

bool AnswerCache::current(const std::string& book, std::uint64_t generation) {
  // The first generation seen for a book is recorded as is. Trace: with 5 recorded, 4 is refused,
  // and 6 is recorded while every entry of that book is erased.
  auto [at, added] = generations_.try_emplace(book, generation);
  if (added || at->second == generation) return true;
  if (generation < at->second) return false;
  at->second = generation;
  for (auto it = used_.begin(); it != used_.end();) {
    // Taken before erase(), which invalidates `it`.
    const auto next = std::next(it);
    if (it->book == book) erase(it);
    it = next;
  }
  return true;
}

void AnswerCache::erase(std::list<Entry>::iterator at) {
  bytes_ -= at->bytes;
  byKey_.erase(at->key);
  used_.erase(at);
}

std::shared_ptr<const AnswerCache::Item> AnswerCache::findItem(const std::string& book, std::uint64_t generation,
                                                               const std::string& key) {
  const std::string whole = fullKey(book, generation, key);
  const std::lock_guard lock(mutex_);
  if (!current(book, generation)) return nullptr;
  const auto at = byKey_.find(whole);
  if (at == byKey_.end()) return nullptr;
  // splice relinks the node without invalidating the iterator that byKey_ holds.
  used_.splice(used_.begin(), used_, at->second);
  return at->second->item;
}

void AnswerCache::put(const std::string& book, std::uint64_t generation, const std::string& key,
                      std::shared_ptr<const Item> item) {
  if (!item) return;
  std::string whole = fullKey(book, generation, key);
  // The joined key is counted twice, once in Entry::key and once as the map's key, and the book
  // once more for Entry::book.
  const std::size_t bytes = item->bytes() + 2 * whole.size() + book.size() + kEntryOverhead;
  // Checked before locking. With a limit of 8 MiB, anything over 1 MiB is not kept.
  if (bytes > limit_ / 8) return;
  const std::lock_guard lock(mutex_);
  if (!current(book, generation)) return;
  if (const auto at = byKey_.find(whole); at != byKey_.end()) erase(at->second);
  while (!used_.empty() && bytes_ + bytes > limit_) erase(std::prev(used_.end()));
  used_.push_front(Entry{whole, book, std::move(item), bytes});
  byKey_.emplace(std::move(whole), used_.begin());
  bytes_ += bytes;
}

std::size_t AnswerCache::bytes() {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t AnswerCache::size() {
  const std::lock_guard lock(mutex_);
  return used_.size();
}

}  // namespace brenquil::serve
