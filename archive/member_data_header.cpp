/*
 * Reads and writes the fixed member data header in little-endian order, and picks the block size
 * for a compression mode. Serialize writes each field at the offset Parse reads it from, then adds
 * six zero bytes after the 16 check bytes, which gives 50 bytes. Parse needs 44 readable bytes at
 * p.
 */
#include "archive/internal/member_data_header.h"

#include <algorithm>

#include "archive/internal/le.h"

namespace brenquil {

MemberDataHeader ParseMemberDataHeader(const std::uint8_t* p) {
  MemberDataHeader h;
  h.BlockSize = le::getU32(p);
  h.StoredSize = le::getU32(p + 4);
  h.PlainSize = le::getU32(p + 8);
  h.ContentCrc = le::getU32(p + 12);
  h.BlockCount = le::getU32(p + 16);
  h.CompressionAlgorithm = p[20];
  h.CompressionMode = p[21];
  h.CryptoAlgorithm = le::getU16(p + 22);
  h.CheckCrc = le::getU32(p + 24);
  std::copy(p + 28, p + 44, h.CheckBytes.begin());
  return h;
}

std::string SerializeMemberDataHeader(const MemberDataHeader& h) {
  std::string out;
  le::appendU32(out, h.BlockSize);
  le::appendU32(out, h.StoredSize);
  le::appendU32(out, h.PlainSize);
  le::appendU32(out, h.ContentCrc);
  le::appendU32(out, h.BlockCount);
  out.push_back(static_cast<char>(h.CompressionAlgorithm));
  out.push_back(static_cast<char>(h.CompressionMode));
  le::appendU16(out, h.CryptoAlgorithm);
  le::appendU32(out, h.CheckCrc);
  out.append(reinterpret_cast<const char*>(h.CheckBytes.data()), h.CheckBytes.size());
  out.append(6, '\0');
  return out;
}

// Modes 1–3 get 0x80000-byte blocks and 7–9 get 0x180000; every other mode, 0 included, gets
// 0x100000.
std::uint32_t BlockSizeForMode(int mode) {
  if (mode >= 1 && mode <= 3) return 0x80000;
  if (mode >= 7 && mode <= 9) return 0x180000;
  return 0x100000;
}

}  // namespace brenquil
