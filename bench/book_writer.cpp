/*
 * Builds benchmark books directly in the container layout, without the archiver. encodeMember
 * turns a content string into a member data header followed by length-prefixed encoded blocks.
 * WriteBookArchive writes each member's local header, name and data in order, collecting the
 * central directory in memory, then appends the directory and end records. ThreeLevelTocLines
 * builds the table-of-contents text from the title words and tocLine.
 */
#include "bench/book_writer.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "archive/crc32.h"
#include "archive/crypto/password_check.h"
#include "archive/internal/member_block.h"
#include "archive/internal/member_data_header.h"
#include "archive/name_codec.h"
#include "archive/internal/records.h"
#include "archive/stream.h"
#include "base/code_page.h"

namespace brenquil::bench {
namespace {

constexpr int kCrypto = 0;  // AES-128
// Every member gets the same fixed time and date.
constexpr std::uint16_t kTime = 0x6000, kDate = 0x5A21;

struct Encoded {
  std::string data;  // member data: header and blocks
  std::uint32_t crc = 0;
  std::uint64_t plainSize = 0;
};

// Each encoded block is preceded by its stored length as four bytes, low byte first. Content of
// 2.5 block sizes gives three blocks, the last one short. Empty content gives no blocks.
Encoded encodeMember(const std::string& content, const std::string& password, int mode) {
  const BlockCoding coding{0, mode, kCrypto, password};
  MemberDataHeader header;
  header.BlockSize = BlockSizeForMode(mode);
  header.CompressionMode = static_cast<std::uint8_t>(mode);
  const PasswordCheck check = MakePasswordCheck(kCrypto, password);
  header.CryptoAlgorithm = kCrypto;
  header.CheckCrc = check.checkCrc;
  header.CheckBytes = check.checkBytes;
  std::string blocks;
  for (std::size_t at = 0; at < content.size(); at += header.BlockSize) {
    const std::string block =
        EncodeDataBlock(coding, std::string_view(content).substr(at, header.BlockSize));
    const auto n = static_cast<std::uint32_t>(block.size());
    for (int i = 0; i < 4; ++i) blocks += static_cast<char>(n >> (8 * i));
    blocks += block;
    ++header.BlockCount;
  }
  Encoded e;
  e.crc = Crc32Of(content);
  e.plainSize = content.size();
  // StoredSize covers the header and all prefixed blocks. The 32-bit casts are checked against the
  // limit only later, in WriteBookArchive.
  header.StoredSize = static_cast<std::uint32_t>(MemberDataHeader::kSize + blocks.size());
  header.PlainSize = static_cast<std::uint32_t>(content.size());
  header.ContentCrc = e.crc;
  e.data = SerializeMemberDataHeader(header) + blocks;
  return e;
}

// Titles of the large books: Chinese words and their English counterparts, put
// together by level, converted to the book's code page once per word.
struct TitleWords {
  std::vector<std::string> zh, en;
};

TitleWords titleWords() {
  static const char* const pairs[][2] = {
      {"山川", "Mountains and Rivers"}, {"天气", "The Weather"},      {"城市", "Cities"},
      {"旅行", "Travel"},               {"历史", "History"},          {"音乐", "Music"},
      {"植物", "Plants"},               {"海洋", "The Sea"},          {"工具", "Tools"},
      {"语言", "Languages"},            {"家庭", "Family"},           {"节日", "Festivals"},
      {"饮食", "Food and Drink"},       {"建筑", "Buildings"},        {"星空", "The Night Sky"},
      {"书信", "Letters"},              {"医药", "Medicine"},         {"农事", "Farming"},
      {"河流的源头", "Where Rivers Begin"}, {"古老的道路", "Old Roads"}, {"冬天的早晨", "Winter Mornings"},
  };
  TitleWords w;
  for (const auto& p : pairs) {
    // value() throws if a word cannot be converted to the code page.
    w.zh.push_back(Utf8ToAnsi(p[0]).value());
    w.en.push_back(p[1]);
  }
  return w;
}

// Entry `n` at `level` (0-2) with its title.
std::string tocLine(const std::string& lineTemplate, const std::string& id, std::size_t n, int level, std::size_t a,
                    std::size_t b, std::size_t c, const TitleWords& w) {
  // The level lands in columns 18–19 only if the id is 18 characters long, since replace puts the
  // whole id in place of the first 18 columns. A template shorter than 18 characters makes the
  // second replace throw.
  std::string line = lineTemplate.substr(0, 79);
  line.replace(0, 18, id);
  char lv[3];
  // Right-aligned in two columns: level 1 becomes " 1".
  std::snprintf(lv, sizeof lv, "%2d", level);
  line.replace(18, 2, lv);
  // Both title halves derive from n, the English one from higher bits, so pairs rarely match their
  // translations. One level-2 title in three puts the English first.
  const std::size_t k = n * 2654435761u;
  const std::string& zh = w.zh[k % w.zh.size()];
  const std::string& en = w.en[(k >> 8) % w.en.size()];
  char number[48];
  // For a=1, b=2, c=7 at level 2 the number is "1.2.7 ".
  if (level == 0) std::snprintf(number, sizeof number, "%zu ", a);
  else if (level == 1) std::snprintf(number, sizeof number, "%zu.%zu ", a, b);
  else std::snprintf(number, sizeof number, "%zu.%zu.%zu ", a, b, c);
  line += number;
  line += level == 2 && k % 3 == 0 ? en + " " + zh : zh + " " + en;
  return line;
}

}  // namespace

std::string ThreeLevelTocLines(const std::string& lineTemplate, std::size_t entries,
                               std::string (*noteId)(std::size_t)) {
  const TitleWords words = titleWords();
  std::string st;
  std::size_t n = 0;
  // Returns false and adds nothing once `entries` lines exist. The fixed first part therefore
  // still loops 101,000 times but stops adding. With entries = 5 the lines are 1, 1.1, 1.1.1,
  // 1.1.2 and 1.1.3.
  auto entry = [&](int level, std::size_t a, std::size_t b, std::size_t c) {
    if (n >= entries) return false;
    ++n;
    st += tocLine(lineTemplate, noteId(n), n, level, a, b, c, words);
    st += "\r\n";
    return true;
  };
  entry(0, 1, 0, 0);
  // The first chapter gets 100,000 sections; the loop's increment sets 1,000 for the second.
  for (std::size_t chapter = 1, sections = 100000; chapter <= 2; ++chapter, sections = 1000) {
    entry(1, 1, chapter, 0);
    for (std::size_t c = 1; c <= sections; ++c) entry(2, 1, chapter, c);
  }
  for (std::size_t a = 2; n < entries; ++a) {
    entry(0, a, 0, 0);
    for (std::size_t b = 1; b <= 100 && n < entries; ++b) {
      entry(1, a, b, 0);
      // The condition both adds the section and stops the loop once the count is reached.
      for (std::size_t c = 1; c <= 999 && entry(2, a, b, c); ++c) {
      }
    }
  }
  return st;
}

void WriteBookArchive(TStream& out, const std::string& comment, const std::string& password,
                      const std::vector<BenchMember>& members) {
  // Keyed by address, so only members pointing at the same string object share one encoding, made
  // with the first such member's mode. Equal content in separate strings is encoded again.
  std::map<const std::string*, Encoded> encoded;
  std::string directory;
  const std::int64_t base = out.Position();
  for (const BenchMember& m : members) {
    auto found = encoded.find(m.content);
    if (found == encoded.end()) found = encoded.emplace(m.content, encodeMember(*m.content, password, m.mode)).first;
    const Encoded& e = found->second;
    // Sizes and offsets must fit the 32-bit header fields.
    if (e.plainSize >= 0xFFFFFFFFu || e.data.size() >= 0xFFFFFFFFu) throw std::runtime_error("member too large");
    std::string name = AnsiToOem(m.name);
    // The name is converted to OEM and then enciphered. The same bytes go into both the local and
    // the central entry.
    EncipherName(name);
    // Offsets count from `base`, the stream position at entry, not from the stream's start.
    const std::int64_t offset = out.Position() - base;
    if (offset >= 0xFFFFFFFF) throw std::runtime_error("archive too large");

    TArcZipFileHeader local;
    local.signature = sig::kNativeLocal;
    local.versionNeeded = version::kNative;
    local.flags = kFlagEncrypted;
    local.method = m.mode == 0 ? method::kStoredBlocks : method::kZlibBlocks;
    local.time = kTime;
    local.date = kDate;
    local.crc32 = e.crc;
    local.compressedSize = static_cast<std::uint32_t>(e.data.size());
    local.uncompressedSize = static_cast<std::uint32_t>(e.plainSize);
    local.nameLength = static_cast<std::uint16_t>(name.size());
    std::string head;
    AppendFileHeader(head, local);
    head += name;
    out.WriteString(head);
    out.WriteString(e.data);

    TArcZipCentralDir central;
    central.signature = sig::kNativeCentral;
    central.versionMadeBy = central.versionNeeded = version::kNative;
    central.flags = kFlagEncrypted;
    central.method = local.method;
    central.time = kTime;
    central.date = kDate;
    central.crc32 = e.crc;
    central.compressedSize = local.compressedSize;
    central.uncompressedSize = local.uncompressedSize;
    central.nameLength = local.nameLength;
    central.externalAttributes = 32;
    central.localHeaderOffset = static_cast<std::uint32_t>(offset);
    AppendCentralDir(directory, central);
    directory += name;
  }
  const std::int64_t dirStart = out.Position() - base;
  out.WriteString(directory);
  const std::int64_t dirEnd = out.Position() - base;
  const auto count = static_cast<std::uint64_t>(members.size());
  std::string tail;
  // Above 0xFFFE entries the Zip64 end record and its locator precede the classic end record. The
  // locator points to dirEnd, where the Zip64 record begins, since the tail follows the directory
  // directly.
  if (count > 0xFFFE) {
    TArcZip64CentralDirEnd end64;
    end64.entriesOnDisk = end64.entriesTotal = count;
    end64.dirSize = directory.size();
    end64.dirOffset = static_cast<std::uint64_t>(dirStart);
    AppendZip64End(tail, end64);
    TArcZip64CentralDirEndLocator locator;
    locator.endRecordOffset = static_cast<std::uint64_t>(dirEnd);
    AppendZip64Locator(tail, locator);
  }
  TArcZipCentralDirEnd end;
  // The classic record then carries kNoValue16 in place of the count.
  end.entriesOnDisk = end.entriesTotal = count > 0xFFFE ? kNoValue16 : static_cast<std::uint16_t>(count);
  end.dirSize = static_cast<std::uint32_t>(directory.size());
  end.dirOffset = static_cast<std::uint32_t>(dirStart);
  end.commentLength = static_cast<std::uint16_t>(comment.size());
  AppendCentralDirEnd(tail, end);
  tail += comment;
  out.WriteString(tail);
}

}  // namespace brenquil::bench
