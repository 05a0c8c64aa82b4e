/*
 * Tests `BookKey`, which the rows below show depends on a stream's size and its first and last
 * `kBookKeyEdgeBytes` bytes, reads only those ends, leaves the stream at position 0 and throws
 * `EStreamError` if the stream holds less than its size. Inputs come from `Pattern` through
 * `TMemoryStream`, from `GeneratedBook`, which counts what is read, or from a file window. Every
 * check goes through `BookKey` directly or through `KeyOf`.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "archive/stream.h"
#include "reading/core/book_key.h"
#include "tests/support_source_tree.h"

namespace brenquil {
namespace {

// Bytes that differ from one position to the next, long enough to pass both ends of a key.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // Values cycle every 251 bytes: i=0 gives 3, i=1 gives 10, i=36 gives 255 % 251 = 4, so
  // neighbouring bytes never match.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
  return bytes;
}

std::string KeyOf(std::string bytes) {
  TMemoryStream stream(std::move(bytes));
  return BookKey(stream);
}

// A large book that exists only as a rule, counting the bytes read from it.
class GeneratedBook : public TStream {
 public:
  explicit GeneratedBook(std::int64_t size) : size_(size) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t n = 0;
    for (; n < count && position_ < size_; ++n, ++position_)
      out[n] = static_cast<std::uint8_t>(position_ * 31 + (position_ >> 16));
    bytesRead += n;
    return n;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    // No clamping: a seek past `size_` is allowed, and later reads there return 0.
    position_ = (origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? position_ : size_) + offset;
    return position_;
  }
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t) override { throw EStreamError("read-only"); }
  std::int64_t bytesRead = 0;

 private:
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// Known answers from an independent reckoning (Python's hashlib over size + ends).
TEST(BookKey, KnownAnswers) {
  EXPECT_EQ(KeyOf(""), "af5570f5a1810b7af78caf4bc70a660f");
  EXPECT_EQ(KeyOf("abc"), "ce91dc5eec0139adf091900d225971d6");
  EXPECT_EQ(KeyOf(Pattern(300000)), "46b243c5304e98fd2cc35c0cf01d3a0f");
}

TEST(BookKey, AHugeBookCostsOnlyItsEnds) {
  GeneratedBook book(200LL * 1024 * 1024);
  // Starting away from 0 lets the last check prove that `BookKey` rewinds rather than merely not
  // moving.
  book.SetPosition(12345);
  EXPECT_EQ(BookKey(book), "b54a108d11486f521fbd7c8f35bf880f");
  // A 200 MiB book costs exactly two edges of reading, so no byte from the middle is read.
  EXPECT_EQ(book.bytesRead, 2 * static_cast<std::int64_t>(kBookKeyEdgeBytes));
  EXPECT_EQ(book.Position(), 0);
}

TEST(BookKey, WhichChangesChangeTheKey) {
  const std::size_t edge = kBookKeyEdgeBytes;
  const struct {
    const char* what;
    std::size_t size;
    std::size_t changedAt;  // npos: the size changes instead
    bool keyChanges;
  } rows[] = {
      {"first byte of a small book", 1000, 0, true},
      {"last byte of a small book", 1000, 999, true},
      {"middle of a book that fits whole", 2 * edge, edge, true},
      {"first byte of a large book", 3 * edge, 0, true},
      {"last byte of a large book", 3 * edge, 3 * edge - 1, true},
      {"middle of a large book: not read", 3 * edge, edge + 10, false},
      {"one byte longer in the middle", 3 * edge, std::string::npos, true},
  };
  for (const auto& row : rows) {
    const std::string original = Pattern(row.size);
    std::string changed = original;
    if (row.changedAt == std::string::npos) {
      // For a size of 3 * edge the insert lands at 1.5 * edge, past the first edge, so the head is
      // unchanged.
      changed.insert(row.size / 2, 1, 'x');
      // Copying the original tail back makes both ends equal, leaving the size, one byte larger,
      // as the only difference.
      changed.replace(changed.size() - edge, edge, original.substr(original.size() - edge));  // same ends
    } else {
      changed[row.changedAt] ^= 1;
    }
    EXPECT_EQ(KeyOf(original) == KeyOf(changed), !row.keyChanges) << row.what;
    // The same bytes must always give the same key.
    EXPECT_EQ(KeyOf(original), KeyOf(original)) << row.what;
  }
}

TEST(BookKey, AWindowOverAFileHasTheKeyOfItsBytesAlone) {
  test::TempFolder folder;
  for (const std::size_t size : {std::size_t{100}, 3 * kBookKeyEdgeBytes + 7}) {
    const std::string book = Pattern(size);
    const std::string program = std::string(4096, 'P');
    const std::string path = folder / "bound";
    // File layout: 4096 'P' bytes, then the book, then trailing text, so the book sits at offset
    // 4096.
    std::ofstream(path, std::ios::binary) << program << book << "trailing bytes after the window";

    TReadOnlyFileStream window(path, static_cast<std::int64_t>(program.size()), static_cast<std::int64_t>(size));
    TReadOnlyFileStream whole(path);
    EXPECT_EQ(BookKey(window), KeyOf(book)) << size;
    // The whole file carries the prefix and suffix, so its key must differ from the book's alone.
    EXPECT_NE(BookKey(whole), KeyOf(book)) << size;
    EXPECT_EQ(window.Position(), 0);
  }
}

TEST(BookKey, AStreamShorterThanItsSizeThrowsAndIsRewound) {
  // The file shrank after it was opened: the key is not made from a part of the book.
  test::TempFolder folder;
  const std::string path = folder / "book";
  std::ofstream(path, std::ios::binary) << Pattern(5000);
  TReadOnlyFileStream book(path, 0, 5000);
  // Truncating to 10 bytes leaves the stream still expecting 5000, so its reads come up short.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Pattern(10);
  book.SetPosition(7);
  EXPECT_THROW(BookKey(book), EStreamError);
  EXPECT_EQ(book.Position(), 0);
}

}  // namespace
}  // namespace brenquil
