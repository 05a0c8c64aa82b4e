#include "archive/records.h"

#include <ctime>

#include "archive/le.h"

namespace brenquil {

using namespace le;

TArcZipFileHeader ParseFileHeader(const std::uint8_t* p) {
  TArcZipFileHeader h;
  h.signature = getU32(p);
  h.versionNeeded = getU16(p + 4);
  h.flags = getU16(p + 6);
  h.method = getU16(p + 8);
  h.time = getU16(p + 10);
  h.date = getU16(p + 12);
  h.crc32 = getU32(p + 14);
  h.compressedSize = getU32(p + 18);
  h.uncompressedSize = getU32(p + 22);
  h.nameLength = getU16(p + 26);
  h.extraLength = getU16(p + 28);
  return h;
}

void AppendFileHeader(std::string& out, const TArcZipFileHeader& h) {
  appendU32(out, h.signature);
  appendU16(out, h.versionNeeded);
  appendU16(out, h.flags);
  appendU16(out, h.method);
  appendU16(out, h.time);
  appendU16(out, h.date);
  appendU32(out, h.crc32);
  appendU32(out, h.compressedSize);
  appendU32(out, h.uncompressedSize);
  appendU16(out, h.nameLength);
  appendU16(out, h.extraLength);
}

TArcZipCentralDir ParseCentralDir(const std::uint8_t* p) {
  TArcZipCentralDir h;
  h.signature = getU32(p);
  h.versionMadeBy = getU16(p + 4);
  h.versionNeeded = getU16(p + 6);
  h.flags = getU16(p + 8);
  h.method = getU16(p + 10);
  h.time = getU16(p + 12);
  h.date = getU16(p + 14);
  h.crc32 = getU32(p + 16);
  h.compressedSize = getU32(p + 20);
  h.uncompressedSize = getU32(p + 24);
  h.nameLength = getU16(p + 28);
  h.extraLength = getU16(p + 30);
  h.commentLength = getU16(p + 32);
  h.diskNumberStart = getU16(p + 34);
  h.internalAttributes = getU16(p + 36);
  h.externalAttributes = getU32(p + 38);
  h.localHeaderOffset = getU32(p + 42);
  return h;
}

void AppendCentralDir(std::string& out, const TArcZipCentralDir& h) {
  appendU32(out, h.signature);
  appendU16(out, h.versionMadeBy);
  appendU16(out, h.versionNeeded);
  appendU16(out, h.flags);
  appendU16(out, h.method);
  appendU16(out, h.time);
  appendU16(out, h.date);
  appendU32(out, h.crc32);
  appendU32(out, h.compressedSize);
  appendU32(out, h.uncompressedSize);
  appendU16(out, h.nameLength);
  appendU16(out, h.extraLength);
  appendU16(out, h.commentLength);
  appendU16(out, h.diskNumberStart);
  appendU16(out, h.internalAttributes);
  appendU32(out, h.externalAttributes);
  appendU32(out, h.localHeaderOffset);
}

TArcZipCentralDirEnd ParseCentralDirEnd(const std::uint8_t* p) {
  TArcZipCentralDirEnd h;
  h.signature = getU32(p);
  h.diskNumber = getU16(p + 4);
  h.startDisk = getU16(p + 6);
  h.entriesOnDisk = getU16(p + 8);
  h.entriesTotal = getU16(p + 10);
  h.dirSize = getU32(p + 12);
  h.dirOffset = getU32(p + 16);
  h.commentLength = getU16(p + 20);
  return h;
}

void AppendCentralDirEnd(std::string& out, const TArcZipCentralDirEnd& h) {
  appendU32(out, h.signature);
  appendU16(out, h.diskNumber);
  appendU16(out, h.startDisk);
  appendU16(out, h.entriesOnDisk);
  appendU16(out, h.entriesTotal);
  appendU32(out, h.dirSize);
  appendU32(out, h.dirOffset);
  appendU16(out, h.commentLength);
}

TArcZip64CentralDirEnd ParseZip64End(const std::uint8_t* p) {
  TArcZip64CentralDirEnd h;
  h.signature = getU32(p);
  h.recordSize = getU64(p + 4);
  h.versionMadeBy = getU16(p + 12);
  h.versionNeeded = getU16(p + 14);
  h.diskNumber = getU32(p + 16);
  h.startDisk = getU32(p + 20);
  h.entriesOnDisk = getU64(p + 24);
  h.entriesTotal = getU64(p + 32);
  h.dirSize = getU64(p + 40);
  h.dirOffset = getU64(p + 48);
  return h;
}

void AppendZip64End(std::string& out, const TArcZip64CentralDirEnd& h) {
  appendU32(out, h.signature);
  appendU64(out, h.recordSize);
  appendU16(out, h.versionMadeBy);
  appendU16(out, h.versionNeeded);
  appendU32(out, h.diskNumber);
  appendU32(out, h.startDisk);
  appendU64(out, h.entriesOnDisk);
  appendU64(out, h.entriesTotal);
  appendU64(out, h.dirSize);
  appendU64(out, h.dirOffset);
}

TArcZip64CentralDirEndLocator ParseZip64Locator(const std::uint8_t* p) {
  TArcZip64CentralDirEndLocator h;
  h.signature = getU32(p);
  h.startDisk = getU32(p + 4);
  h.endRecordOffset = getU64(p + 8);
  h.totalDisks = getU32(p + 16);
  return h;
}

void AppendZip64Locator(std::string& out, const TArcZip64CentralDirEndLocator& h) {
  appendU32(out, h.signature);
  appendU32(out, h.startDisk);
  appendU64(out, h.endRecordOffset);
  appendU32(out, h.totalDisks);
}

TArcZipDataDescriptor ParseDataDescriptor(const std::uint8_t* p) {
  TArcZipDataDescriptor d;
  d.signature = getU32(p);
  d.crc32 = getU32(p + 4);
  d.compressedSize = getU32(p + 8);
  d.uncompressedSize = getU32(p + 12);
  return d;
}

std::uint32_t DosDateTimeFromUnix(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00
  if (year > 2107) year = 2107;
  const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  const std::uint32_t time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return (date << 16) | time;
}

std::int64_t UnixFromDosDateTime(std::uint16_t date, std::uint16_t time) {
  std::tm tm{};
  tm.tm_year = ((date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = (time >> 11) & 0x1F;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  if (tm.tm_mday == 0) tm.tm_mday = 1;
  if (tm.tm_mon < 0) tm.tm_mon = 0;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace brenquil
