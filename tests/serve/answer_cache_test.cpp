// The answers the server keeps: within their bound in bytes, the least used going first, and a
// book's answers gone with the opening of its file they were made of.
#include <gtest/gtest.h>

#include "serve/answer_cache.h"

namespace brenquil::serve {
namespace {

struct Blob : AnswerCache::Item {
  explicit Blob(std::size_t n) : size(n) {}
  std::size_t size;
  std::size_t bytes() const override { return size; }
};

std::shared_ptr<const Blob> blob(std::size_t n) { return std::make_shared<const Blob>(n); }

TEST(AnswerCache, StaysWithinItsBoundAndLetsTheLeastUsedGoFirst) {
  AnswerCache cache(64 * 1024);
  cache.put("a", 1, "kept", blob(1000));
  for (int i = 0; i < 500; ++i) {
    cache.put("a", 1, "page " + std::to_string(i), blob(500 + static_cast<std::size_t>(i % 7) * 300));
    ASSERT_LE(cache.bytes(), cache.limit()) << "after " << i;
    ASSERT_NE(cache.find<Blob>("a", 1, "kept"), nullptr) << "used at every turn, yet let go after " << i;
  }
  EXPECT_GT(cache.bytes(), cache.limit() / 2);  // full, not emptied
  EXPECT_EQ(cache.find<Blob>("a", 1, "page 0"), nullptr);
  EXPECT_NE(cache.find<Blob>("a", 1, "page 499"), nullptr);
  // One item larger than an eighth of the bound would push out most of the rest: it is not kept.
  cache.put("a", 1, "huge", blob(cache.limit() / 8 + 1));
  EXPECT_EQ(cache.find<Blob>("a", 1, "huge"), nullptr);
  EXPECT_NE(cache.find<Blob>("a", 1, "page 499"), nullptr);
}

TEST(AnswerCache, ABookOpenedAgainHasNothingOfItsEarlierOpening) {
  AnswerCache cache(1 << 20);
  cache.put("a", 1, "page", blob(100));
  cache.put("b", 1, "page", blob(100));
  EXPECT_NE(cache.find<Blob>("a", 1, "page"), nullptr);
  EXPECT_EQ(cache.find<Blob>("a", 2, "page"), nullptr);  // opened again: its items are dropped
  EXPECT_EQ(cache.find<Blob>("a", 1, "page"), nullptr);
  EXPECT_EQ(cache.size(), 1u);                          // the other book's stays
  EXPECT_NE(cache.find<Blob>("b", 1, "page"), nullptr);
  // A request that began before the reopening keeps nothing of the older opening.
  cache.put("a", 1, "late", blob(100));
  EXPECT_EQ(cache.find<Blob>("a", 1, "late"), nullptr);
  cache.put("a", 2, "page", blob(100));
  EXPECT_NE(cache.find<Blob>("a", 2, "page"), nullptr);
}

}  // namespace
}  // namespace brenquil::serve
