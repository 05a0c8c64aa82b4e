/*
 * Declares the container's signatures, version, method and flag codes, and one fixed-size record
 * per header kind. Each record has a parser that reads exactly kSize little-endian bytes, and
 * every record except the data descriptor also has a writer that appends them. A local header
 * starts each member, central entries make up the directory, and an end record (plus, for Zip64, a
 * Zip64 end record and its locator) says where the directory lies.
 */
#pragma once

// The container's records, each read and written field by field in little-endian order.
#include <cstdint>
#include <string>

namespace brenquil {

namespace sig {
// Local header, central entry and end record each have a native and a ZIP signature; the Zip64 end
// record, the locator and the data descriptor have only the ZIP one.
inline constexpr std::uint32_t kNativeLocal = 0x05045C61;
inline constexpr std::uint32_t kZipLocal = 0x04034B50;
inline constexpr std::uint32_t kNativeCentral = 0x03025C61;
inline constexpr std::uint32_t kZipCentral = 0x02014B50;
inline constexpr std::uint32_t kNativeEnd = 0x06054141;
inline constexpr std::uint32_t kZipEnd = 0x06054B50;
inline constexpr std::uint32_t kZip64End = 0x06064B50;
inline constexpr std::uint32_t kZip64Locator = 0x07064B50;
inline constexpr std::uint32_t kDataDescriptor = 0x08074B50;
}  // namespace sig

namespace version {
inline constexpr std::uint16_t kNative = 0x4114;
inline constexpr std::uint16_t kNativeZip64 = 0x412D;
inline constexpr std::uint16_t kZipOem = 20;
inline constexpr std::uint16_t kZipAnsi = 0x0B14;
inline constexpr std::uint16_t kZipZip64 = 45;
}  // namespace version

namespace method {
inline constexpr std::uint16_t kStoredZip = 0;
inline constexpr std::uint16_t kDeflatedZip = 8;
inline constexpr std::uint16_t kDeflate64 = 9;
inline constexpr std::uint16_t kPpmBlocks = 252;
inline constexpr std::uint16_t kBzipBlocks = 253;
inline constexpr std::uint16_t kZlibBlocks = 254;
inline constexpr std::uint16_t kStoredBlocks = 255;
}  // namespace method

// Bits of a record's flags field, tested with &; kFlagDataDescriptor changes the password check
// byte from the CRC to the time field.
inline constexpr std::uint32_t kFlagEncrypted = 1;
inline constexpr std::uint32_t kFlagFolder = 2;
inline constexpr std::uint32_t kFlagDataDescriptor = 8;
// The ZIP family's flag for names stored in UTF-8 rather than in a code page.
inline constexpr std::uint32_t kFlagUtf8Name = 0x0800;
inline constexpr std::uint32_t kAttrFolder = 0x10;
// All-ones markers for a field that holds no value of its own; in the Zip64 layout the real value
// then sits in the extra field with id kZip64ExtraId.
inline constexpr std::uint32_t kNoValue32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kNoValue16 = 0xFFFF;
inline constexpr std::uint16_t kZip64ExtraId = 1;
inline constexpr std::size_t kMaxNameLength = 256;

// A standard ZIP member or folder entry, which other programs read: method 0 or 8, without the
// folder flag that this format's own folder entries carry.
inline constexpr bool IsStandardEntry(std::uint16_t m, std::uint16_t flags) {
  // Examples: method 8 with flags 0 gives true, method 8 with the folder bit 2 set gives false,
  // and block method 255 gives false whatever the flags.
  return (m == method::kStoredZip || m == method::kDeflatedZip) && (flags & kFlagFolder) == 0;
}

// 30 bytes: a 4-byte signature, five 2-byte fields, three 4-byte fields and two 2-byte lengths,
// 4+10+12+4; the name and then the extra field follow it.
struct TArcZipFileHeader {
  static constexpr std::size_t kSize = 30;
  std::uint32_t signature = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
};

// 46 bytes, followed by the name, extra field and comment in that order; localHeaderOffset is
// where this member's local header starts.
struct TArcZipCentralDir {
  static constexpr std::size_t kSize = 46;
  std::uint32_t signature = 0;
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskNumberStart = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;
};

// 22 bytes; the signature defaults to the native end record, and dirOffset and dirSize locate the
// central directory.
struct TArcZipCentralDirEnd {
  static constexpr std::size_t kSize = 22;
  std::uint32_t signature = sig::kNativeEnd;
  std::uint16_t diskNumber = 0;
  std::uint16_t startDisk = 0;
  std::uint16_t entriesOnDisk = 0;
  std::uint16_t entriesTotal = 0;
  std::uint32_t dirSize = 0;
  std::uint32_t dirOffset = 0;
  std::uint16_t commentLength = 0;
};

struct TArcZip64CentralDirEnd {
  static constexpr std::size_t kSize = 56;
  std::uint32_t signature = sig::kZip64End;
  // 44 is kSize 56 minus the 12 bytes of the signature and of this size field itself.
  std::uint64_t recordSize = 44;
  std::uint16_t versionMadeBy = 45;
  std::uint16_t versionNeeded = 45;
  std::uint32_t diskNumber = 0;
  std::uint32_t startDisk = 0;
  std::uint64_t entriesOnDisk = 0;
  std::uint64_t entriesTotal = 0;
  std::uint64_t dirSize = 0;
  std::uint64_t dirOffset = 0;
};

// 20 bytes; endRecordOffset is the position of the Zip64 end record, and totalDisks defaults to
// one.
struct TArcZip64CentralDirEndLocator {
  static constexpr std::size_t kSize = 20;
  std::uint32_t signature = sig::kZip64Locator;
  std::uint32_t startDisk = 0;
  std::uint64_t endRecordOffset = 0;
  std::uint32_t totalDisks = 1;
};

// 16 bytes, signature included.
struct TArcZipDataDescriptor {
  static constexpr std::size_t kSize = 16;
  std::uint32_t signature = sig::kDataDescriptor;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
};

// Each parser reads exactly kSize bytes at `p`; each writer appends exactly kSize bytes.
TArcZipFileHeader ParseFileHeader(const std::uint8_t* p);
void AppendFileHeader(std::string& out, const TArcZipFileHeader& h);
TArcZipCentralDir ParseCentralDir(const std::uint8_t* p);
void AppendCentralDir(std::string& out, const TArcZipCentralDir& h);
TArcZipCentralDirEnd ParseCentralDirEnd(const std::uint8_t* p);
void AppendCentralDirEnd(std::string& out, const TArcZipCentralDirEnd& h);
TArcZip64CentralDirEnd ParseZip64End(const std::uint8_t* p);
void AppendZip64End(std::string& out, const TArcZip64CentralDirEnd& h);
TArcZip64CentralDirEndLocator ParseZip64Locator(const std::uint8_t* p);
void AppendZip64Locator(std::string& out, const TArcZip64CentralDirEndLocator& h);
TArcZipDataDescriptor ParseDataDescriptor(const std::uint8_t* p);

// MS-DOS date and time (local time) packed as date << 16 | time.
std::uint32_t DosDateTimeFromUnix(std::int64_t unixSeconds);
// Takes the packed date and time as two 16-bit halves; DOS time keeps seconds in 2-second steps,
// so odd seconds do not survive a round trip.
std::int64_t UnixFromDosDateTime(std::uint16_t date, std::uint16_t time);

}  // namespace brenquil
