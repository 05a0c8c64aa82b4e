// The index member read out of a book archive into IndexBytes: every byte where it belongs,
// small members and members large enough for large pages alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/stream.h"
#include "search/core/index_bytes.h"
#include "search/core/index_format.h"
#include "search/core/index_member.h"

namespace brenquil {
namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// A large index is stored rather than deflated (mode 0); both read the same.
TEST(IndexMember, ReadsTheMemberWhole) {
  const struct {
    std::size_t size;
    unsigned mode;
  } rows[] = {{0, 1}, {100, 1}, {5u << 20, 1}, {5u << 20, 0}};
  for (const auto& [size, mode] : rows) {
    const std::string content = Pattern(size);
    TMemoryStream stream;
    TArchiver book;
    book.OpenArchive(stream, true);
    book.Password = "pw";
    book.AddFromString("[st].txt", "outline", 32);
    book.SetCompressionMode(mode);
    book.AddFromString(kSearchIndexMember, content, 32);
    ASSERT_TRUE(HasSearchIndexMember(book));
    const IndexBytes bytes = ReadSearchIndexMember(book);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_TRUE(size == 0 || std::string(reinterpret_cast<const char*>(bytes.data()), size) == content)
        << size << " mode " << mode;
  }
}

TEST(IndexMember, MissingMemberIsAnError) {
  TMemoryStream stream;
  TArchiver book;
  book.OpenArchive(stream, true);
  book.AddFromString("[st].txt", "outline", 32);
  EXPECT_FALSE(HasSearchIndexMember(book));
  EXPECT_THROW(ReadSearchIndexMember(book), EArcException);
}

// When the directory states too small a size, the block grows while the member is written and
// the bytes already written move along.
TEST(IndexBytes, GrowingKeepsTheBytes) {
  const std::string content = Pattern(3u << 20);
  IndexBytes bytes(10);
  bytes.resize(10);
  std::memcpy(bytes.data(), content.data(), 10);
  bytes.resize(content.size());
  std::memcpy(bytes.data() + 10, content.data() + 10, content.size() - 10);
  EXPECT_GE(bytes.capacity(), content.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), content);
  const IndexBytes copy = IndexBytes::CopyOf(content.data(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), copy.size()), content.substr(0, 10));
}

}  // namespace
}  // namespace brenquil
