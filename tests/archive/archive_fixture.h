/*
 * Builds test archives byte by byte. Put16, Put32 and Put64 append little-endian fields, and Crc
 * and ZlibStream give checksums and compressed blocks. OwnMemberData turns one MemberSpec into a
 * 50-byte header followed by length-prefixed blocks. BuildArchive wraps each member in a local
 * header and a central record, then closes with a 22-byte end record. Layout picks the native or
 * ZIP signature family and the archive comment, and CentralDirOffset reads the directory offset
 * back so tests can damage known fields.
 */
#pragma once

// Archives built byte by byte from the layout tables, independent of the library's writer,
// so a fault shared by our writer and reader cannot hide.
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/crypto/buffer_cipher.h"
#include "archive/crypto/password_check.h"
#include "brenquil/settings.h"

namespace brenquil::test {

// The name of a row of a parameterised test, as gtest prints it and ctest lists it: short,
// stable, letters, digits and "_" only.
inline std::string RowName(std::string_view what) {
  // Each byte is cast to unsigned char because isalnum on a negative char is undefined; every
  // other byte becomes "_", so "native, gaps" gives "native__gaps".
  std::string n(what);
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

// Compressible but not periodic (periodic input is the slow case of bzip2's sort).
inline std::string Content(std::size_t n, int seed = 0) {
  std::string s(n, '\0');
  // The seed shifts the start so different seeds give different sequences; three shift-xors per
  // byte advance x, and its low four bits pick the character.
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = "abcdefgh  etaoin\n"[x & 15];
  }
  return s;
}

// The low byte goes first and bits above 16 are dropped; Put32 and Put64 build on this low half
// first, so Put32(s, 0x12345678) appends 78 56 34 12.
inline void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
inline void Put64(std::string& s, std::uint64_t v) {
  Put32(s, static_cast<std::uint32_t>(v));
  Put32(s, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint32_t Crc(const std::string& s) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

inline std::string ZlibStream(const std::string& plain, int level) {
  // compressBound gives the worst-case size; compress2 overwrites n with the bytes it actually
  // wrote, and the resize keeps only those.
  uLongf n = compressBound(static_cast<uLong>(plain.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.data()),
            static_cast<uLong>(plain.size()), level);
  out.resize(n);
  return out;
}

// One member to build: tests brace-initialise it as {name, content[, password, mode, crypto]},
// while attributes and blockSize keep their defaults unless they are set afterwards.
struct MemberSpec {
  MemberSpec(std::string n, std::string c, std::string pw = {}, int m = 1, int cr = 0)
      : name(std::move(n)), content(std::move(c)), password(std::move(pw)), mode(m), crypto(cr) {}
  std::string name;
  std::string content;
  std::string password;  // non-empty: encrypted with algorithm `crypto`
  int mode = 1;          // 0 stored blocks, else zlib blocks
  int crypto = 0;
  std::uint32_t attributes = 0x20;
  std::uint32_t blockSize = 0;  // 0: the mode's block size
};

// The member data of the own format: 50-byte header and length-prefixed blocks.
inline std::string OwnMemberData(const MemberSpec& m) {
  // Modes 1 to 3 give 0x80000, mode 7 and up gives 0x180000, and every other mode gives 0x100000;
  // so 0x80001 bytes at mode 1 make two blocks, one of 0x80000 bytes and one of 1 byte.
  const std::uint32_t blockSize =
      m.blockSize ? m.blockSize : (m.mode >= 1 && m.mode <= 3) ? 0x80000 : (m.mode >= 7) ? 0x180000 : 0x100000;
  std::string blocks;
  std::uint32_t count = 0;
  // Empty content makes no block and a count of 0. A block is compressed (unless mode is 0) before
  // it is enciphered, and its length prefix is the size after both steps.
  for (std::size_t at = 0; at < m.content.size(); at += blockSize, ++count) {
    std::string block = m.content.substr(at, blockSize);
    if (m.mode != 0) block = ZlibStream(block, m.mode);
    if (!m.password.empty())
      EncipherBuffer(m.crypto, reinterpret_cast<std::uint8_t*>(block.data()), block.size(), m.password);
    Put32(blocks, static_cast<std::uint32_t>(block.size()));
    blocks += block;
  }
  std::string h;
  Put32(h, blockSize);
  // This is the total member data size, header included: one 20-byte block gives 50 + 4 + 20 = 74.
  Put32(h, static_cast<std::uint32_t>(50 + blocks.size()));
  Put32(h, static_cast<std::uint32_t>(m.content.size()));
  Put32(h, Crc(m.content));
  Put32(h, count);
  h += '\0';  // zlib
  h += static_cast<char>(m.mode);
  // Both branches write 22 bytes (2 + 20, or 2 + 4 + 16), so 20 bytes of fields, 2 single bytes,
  // these 22 and 6 padding bytes make the 50-byte header.
  if (m.password.empty()) {
    Put16(h, 0xFFFF);
    h.append(20, '\0');
  } else {
    Put16(h, static_cast<std::uint32_t>(m.crypto));
    const PasswordCheck check = MakePasswordCheck(m.crypto, m.password);
    Put32(h, check.checkCrc);
    h.append(reinterpret_cast<const char*>(check.checkBytes.data()), 16);
  }
  h.append(6, '\0');
  return h + blocks;
}

struct Layout {
  bool zipSignatures = false;
  std::string comment;
};

// Always algorithm 1, keyed with the decimal text of settings::kNameKeyConstant whatever the
// member's password or crypto; the cipher works in place over name.size() bytes, so the length is
// kept.
inline std::string EncipheredName(std::string name) {
  EncipherBuffer(1, reinterpret_cast<std::uint8_t*>(name.data()), name.size(),
                 std::to_string(settings::kNameKeyConstant));
  return name;
}

// A whole archive of own-format members; offsets count from the archive's first byte.
inline std::string BuildArchive(const std::vector<MemberSpec>& members, const Layout& layout = {}) {
  const std::uint32_t localSig = layout.zipSignatures ? 0x04034B50 : 0x05045C61;
  const std::uint32_t centralSig = layout.zipSignatures ? 0x02014B50 : 0x03025C61;
  const std::uint32_t endSig = layout.zipSignatures ? 0x06054B50 : 0x06054141;
  const std::uint16_t version = layout.zipSignatures ? 20 : 0x4114;
  std::string out, dir;
  for (const MemberSpec& m : members) {
    const std::string data = OwnMemberData(m);
    const bool enc = !m.password.empty();
    // Only encrypted names in the native family are enciphered; the ZIP family keeps every name in
    // clear.
    const std::string name = enc && !layout.zipSignatures ? EncipheredName(m.name) : m.name;
    // The offset is counted from the start of out, so a stub prepended later leaves every recorded
    // offset relative to the archive itself.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint16_t method = m.mode == 0 ? 255 : 254;
    // The local header is 30 bytes (4 + 5 × 2 + 3 × 4 + 2 × 2), followed by the name and the
    // member data, so a member's data header starts at 30 + name length.
    Put32(out, localSig);
    Put16(out, version);
    Put16(out, enc ? 1 : 0);
    Put16(out, method);
    Put16(out, 0x6000);  // 12:00
    Put16(out, 0x5A21);  // 2025-01-01
    Put32(out, Crc(m.content));
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Put32(out, static_cast<std::uint32_t>(m.content.size()));
    Put16(out, static_cast<std::uint32_t>(name.size()));
    Put16(out, 0);
    out += name + data;
    // The central record is 46 bytes: version needed at +6, method at +10, CRC at +16, content
    // size at +24, attributes at +38 and local offset at +42, followed by the name.
    Put32(dir, centralSig);
    Put16(dir, version);
    Put16(dir, version);
    Put16(dir, enc ? 1 : 0);
    Put16(dir, method);
    Put16(dir, 0x6000);
    Put16(dir, 0x5A21);
    Put32(dir, Crc(m.content));
    Put32(dir, static_cast<std::uint32_t>(data.size()));
    Put32(dir, static_cast<std::uint32_t>(m.content.size()));
    Put16(dir, static_cast<std::uint32_t>(name.size()));
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put32(dir, m.attributes);
    Put32(dir, offset);
    dir += name;
  }
  const std::uint32_t dirOffset = static_cast<std::uint32_t>(out.size());
  out += dir;
  Put32(out, endSig);
  Put16(out, 0);
  Put16(out, 0);
  // Both count fields saturate at 0xFFFF above 65534 members, while the directory size field still
  // covers every record.
  const std::uint32_t n = members.size() > 65534 ? 0xFFFF : static_cast<std::uint32_t>(members.size());
  Put16(out, n);
  Put16(out, n);
  Put32(out, static_cast<std::uint32_t>(dir.size()));
  Put32(out, dirOffset);
  Put16(out, static_cast<std::uint32_t>(layout.comment.size()));
  out += layout.comment;
  return out;
}

// Offsets of the fields the corruption rows change.
inline std::size_t CentralDirOffset(const std::string& archive) {
  // This finds the last native end signature; the little-endian directory offset sits 16 bytes
  // into that record, and with no stub the offset is also an index into the string.
  const std::size_t end = archive.rfind(std::string("\x41\x41\x05\x06", 4));
  const auto* p = reinterpret_cast<const std::uint8_t*>(archive.data() + end + 16);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::size_t>(p[3]) << 24);
}

}  // namespace brenquil::test
