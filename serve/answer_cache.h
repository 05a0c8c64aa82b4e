#pragma once

// What the server made once and answers with again: a note's page, its style sheet and
// pictures, a search's hits, what a set of passwords lets a session see. Rendering a note or
// searching a book takes milliseconds; looking one up, microseconds.
//
// Everything is kept under its book's id and generation (an opening of its file): a book opened
// again drops all it had at once, and what was made of an older opening is never answered with.
// Within a book, a key says what else the item depends on; whatever a session may see goes
// into it (see Site), never the session itself, so that sessions that may see the same share.
//
// One bound over every book, in bytes: the items least recently used go first. An item larger
// than an eighth of the bound is not kept.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace brenquil::serve {

class AnswerCache {
 public:
  // What is kept: anything that can tell its size.
  class Item {
   public:
    virtual ~Item() = default;
    virtual std::size_t bytes() const = 0;
  };

  explicit AnswerCache(std::size_t bytes);
  AnswerCache(const AnswerCache&) = delete;
  AnswerCache& operator=(const AnswerCache&) = delete;

  // The item under `key` of the book's `generation`, of type T; null when there is none. A newer
  // generation than any seen drops what the book had.
  template <class T>
  std::shared_ptr<const T> find(const std::string& book, std::uint64_t generation, const std::string& key) {
    return std::dynamic_pointer_cast<const T>(findItem(book, generation, key));
  }
  // Keeps `item`, in place of any under the same key; nothing when `generation` is older than
  // one seen for the book, or the item is too large.
  void put(const std::string& book, std::uint64_t generation, const std::string& key,
           std::shared_ptr<const Item> item);

  std::size_t bytes();  // of the items kept, with their keys
  std::size_t size();   // the items kept
  std::size_t limit() const { return limit_; }

 private:
  struct Entry {
    std::string key;  // the book's id, its generation and the item's key
    std::string book;
    std::shared_ptr<const Item> item;
    std::size_t bytes = 0;
  };
  std::shared_ptr<const Item> findItem(const std::string& book, std::uint64_t generation, const std::string& key);
  // False when `generation` is older than the book's; drops the book's items when it is newer.
  bool current(const std::string& book, std::uint64_t generation);  // with mutex_ held
  void erase(std::list<Entry>::iterator at);                       // with mutex_ held

  const std::size_t limit_;
  std::mutex mutex_;
  std::list<Entry> used_;  // the most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
  std::map<std::string, std::uint64_t> generations_;  // by book: the newest seen
  std::size_t bytes_ = 0;
};

}  // namespace brenquil::serve
