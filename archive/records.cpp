/*
 * Converts ZIP records to and from little-endian bytes. One template, fields, walks a record's
 * members in file order with a visitor. Cursor reads them from a pointer, Appender writes them to
 * a string, and Sizer counts their bytes, so static_asserts check each list against the type's
 * kSize at compile time. The file also converts between Unix seconds and a packed DOS date and
 * time, both through the local time zone.
 */
#include "archive/internal/records.h"

#include <ctime>
#include <type_traits>

#include "archive/internal/le.h"

namespace brenquil {

namespace {

// Each record's fields in the order they lie in the file: one list that reads, writes and sizes.
template <class Io, class H>
constexpr void fields(Io& io, H& h) {
  using R = std::remove_const_t<H>;
  if constexpr (std::is_same_v<R, TArcZipFileHeader>) {
    io(h.signature), io(h.versionNeeded), io(h.flags), io(h.method), io(h.time), io(h.date), io(h.crc32),
        io(h.compressedSize), io(h.uncompressedSize), io(h.nameLength), io(h.extraLength);
  } else if constexpr (std::is_same_v<R, TArcZipCentralDir>) {
    io(h.signature), io(h.versionMadeBy), io(h.versionNeeded), io(h.flags), io(h.method), io(h.time), io(h.date),
        io(h.crc32), io(h.compressedSize), io(h.uncompressedSize), io(h.nameLength), io(h.extraLength),
        io(h.commentLength), io(h.diskNumberStart), io(h.internalAttributes), io(h.externalAttributes),
        io(h.localHeaderOffset);
  } else if constexpr (std::is_same_v<R, TArcZipCentralDirEnd>) {
    io(h.signature), io(h.diskNumber), io(h.startDisk), io(h.entriesOnDisk), io(h.entriesTotal), io(h.dirSize),
        io(h.dirOffset), io(h.commentLength);
  } else if constexpr (std::is_same_v<R, TArcZip64CentralDirEnd>) {
    io(h.signature), io(h.recordSize), io(h.versionMadeBy), io(h.versionNeeded), io(h.diskNumber), io(h.startDisk),
        io(h.entriesOnDisk), io(h.entriesTotal), io(h.dirSize), io(h.dirOffset);
  } else if constexpr (std::is_same_v<R, TArcZip64CentralDirEndLocator>) {
    io(h.signature), io(h.startDisk), io(h.endRecordOffset), io(h.totalDisks);
  } else {
    // Any type outside these six fails to compile here.
    static_assert(std::is_same_v<R, TArcZipDataDescriptor>);
    io(h.signature), io(h.crc32), io(h.compressedSize), io(h.uncompressedSize);
  }
}

// Reads fields one after the other from `p`.
class Cursor {
 public:
  // Checks no bound: the caller must supply at least the record's kSize readable bytes.
  explicit Cursor(const std::uint8_t* p) : p_(p) {}
  void operator()(std::uint16_t& v) { v = le::getU16(take(2)); }
  void operator()(std::uint32_t& v) { v = le::getU32(take(4)); }
  void operator()(std::uint64_t& v) { v = le::getU64(take(8)); }

 private:
  // Returns where the field starts and moves past it, so fields are read strictly in list order.
  const std::uint8_t* take(std::size_t n) {
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }
  const std::uint8_t* p_;
};

class Appender {
 public:
  explicit Appender(std::string& out) : out_(out) {}
  void operator()(std::uint16_t v) { le::appendU16(out_, v); }
  void operator()(std::uint32_t v) { le::appendU32(out_, v); }
  void operator()(std::uint64_t v) { le::appendU64(out_, v); }

 private:
  std::string& out_;
};

// constexpr, so it can run inside the static_asserts below.
struct Sizer {
  std::size_t bytes = 0;
  constexpr void operator()(std::uint16_t) { bytes += 2; }
  constexpr void operator()(std::uint32_t) { bytes += 4; }
  constexpr void operator()(std::uint64_t) { bytes += 8; }
};

// True when the listed fields add up to kSize; a field missing from a list, or of the wrong width,
// breaks the build.
template <class H>
constexpr bool listedSizeIsKSize() {
  Sizer sizer;
  const H h{};
  fields(sizer, h);
  return sizer.bytes == H::kSize;
}
static_assert(listedSizeIsKSize<TArcZipFileHeader>());
static_assert(listedSizeIsKSize<TArcZipCentralDir>());
static_assert(listedSizeIsKSize<TArcZipCentralDirEnd>());
static_assert(listedSizeIsKSize<TArcZip64CentralDirEnd>());
static_assert(listedSizeIsKSize<TArcZip64CentralDirEndLocator>());
static_assert(listedSizeIsKSize<TArcZipDataDescriptor>());

// h starts uninitialised, but every listed field is overwritten from p.
template <class H>
H parse(const std::uint8_t* p) {
  H h;
  Cursor cursor(p);
  fields(cursor, h);
  return h;
}

template <class H>
void append(std::string& out, const H& h) {
  Appender appender(out);
  fields(appender, h);
}

}  // namespace

TArcZipFileHeader ParseFileHeader(const std::uint8_t* p) { return parse<TArcZipFileHeader>(p); }
void AppendFileHeader(std::string& out, const TArcZipFileHeader& h) { append(out, h); }
TArcZipCentralDir ParseCentralDir(const std::uint8_t* p) { return parse<TArcZipCentralDir>(p); }
void AppendCentralDir(std::string& out, const TArcZipCentralDir& h) { append(out, h); }
TArcZipCentralDirEnd ParseCentralDirEnd(const std::uint8_t* p) { return parse<TArcZipCentralDirEnd>(p); }
void AppendCentralDirEnd(std::string& out, const TArcZipCentralDirEnd& h) { append(out, h); }
TArcZip64CentralDirEnd ParseZip64End(const std::uint8_t* p) { return parse<TArcZip64CentralDirEnd>(p); }
void AppendZip64End(std::string& out, const TArcZip64CentralDirEnd& h) { append(out, h); }
TArcZip64CentralDirEndLocator ParseZip64Locator(const std::uint8_t* p) {
  return parse<TArcZip64CentralDirEndLocator>(p);
}
void AppendZip64Locator(std::string& out, const TArcZip64CentralDirEndLocator& h) { append(out, h); }
TArcZipDataDescriptor ParseDataDescriptor(const std::uint8_t* p) { return parse<TArcZipDataDescriptor>(p); }

// Packs the local date into the high 16 bits (year-1980 from bit 9, month from bit 5, day) and the
// time into the low 16 bits (hour from bit 11, minute from bit 5, seconds halved).
std::uint32_t DosDateTimeFromUnix(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00
  // The year field has 7 bits, so 1980+127 is the last year it can hold; later years are clamped
  // to it.
  if (year > 2107) year = 2107;
  // Example: year 2000, month 1, day 2 gives (20 << 9) | (1 << 5) | 2 = 10274.
  const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // An odd second drops to the even one below: 59 is stored as 29 and read back as 58.
  const std::uint32_t time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return (date << 16) | time;
}

std::int64_t UnixFromDosDateTime(std::uint16_t date, std::uint16_t time) {
  std::tm tm{};
  // tm_year counts from 1900, so adding 80 turns the DOS field, which counts from 1980, into that
  // form.
  tm.tm_year = ((date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = (time >> 11) & 0x1F;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  // -1 lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  // A zero day or month would step mktime back into the previous month or year, so both are raised
  // to the first.
  if (tm.tm_mday == 0) tm.tm_mday = 1;
  if (tm.tm_mon < 0) tm.tm_mon = 0;
  // mktime normalises out-of-range fields; a month field of 13 to 15 rolls into the next year.
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace brenquil
