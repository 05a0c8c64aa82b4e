#pragma once

#include <cstdint>
#include <string>

#include "archive/dir_item.h"
#include "archive/internal/records.h"

namespace brenquil {

class TStream;

// The directory of one open archive: finds the end record, loads the central directory,
// detects a stub in front of the archive, rebuilds a lost directory from local headers, and
// writes local headers and the directory back. Raises without a component name.
class TArcDirManager {
 public:
  TArcDirManager(TStream& stream, bool oemFileNames, bool create);

  void LoadDir();
  void SaveDir(bool rewrite, TStream* stream = nullptr);

  // The end record with this signature nearest the end whose comment ends the stream.
  bool GetCentralDirEnd(std::uint32_t signature, TArcZipCentralDirEnd& record, std::int64_t& position);
  // Forward search for a 4-byte signature in windows of `window` bytes; -1 when absent.
  static std::int64_t FindSignature(TStream& stream, std::int64_t start, std::uint32_t signature, std::size_t window);
  // Forward search for a local header (native by default) with room for its fixed part.
  std::int64_t FindLocalFileHeader(std::int64_t start, std::uint32_t signature = sig::kNativeLocal);
  void CalculateStubSize(std::int64_t endPosition);
  void ApplyStubOffset();
  void InitCentralDirEnd();
  bool IsEncrypted() const;

  // Writing one member's record during a commit: the local header and stored name at the
  // current position (Zip64 room included when needed). Returns the header's position.
  std::int64_t WriteLocalHeader(TDirItem& item);
  // After the member data: rewrites the header with the final CRC and sizes, then moves to
  // the end of the stream.
  void FinishLocalHeader(const TDirItem& item, std::int64_t headerPosition);

  // The stored bytes of an entry's name: OEM-converted, enciphered for encrypted native entries.
  std::string StoredName(const TDirItem& item) const;
  // Version value of a member written into this archive.
  std::uint16_t VersionFor(bool zip64) const;
  bool IsZipFamily() const { return endRecord_.signature == sig::kZipEnd; }
  // The family of the records written from now on (their signatures and version values).
  void SetZipFamily(bool zip) { endRecord_.signature = zip ? sig::kZipEnd : sig::kNativeEnd; }
  std::uint32_t CentralSignature() const { return IsZipFamily() ? sig::kZipCentral : sig::kNativeCentral; }

  TArcDirArray& Dir() { return dir_; }
  const TArcDirArray& Dir() const { return dir_; }
  TArcDirArray& Snapshot() { return snapshot_; }
  TStream& Stream() { return *stream_; }
  std::string& Comment() { return comment_; }
  const std::string& Comment() const { return comment_; }
  std::int64_t StubSize() const { return stubSize_; }
  // What the stored offsets leave out: the length of the data in front of an archive whose
  // offsets count from its own start. In memory offsets count from the stream's start; the
  // directory is written with this much taken off again, so the archive keeps its offsets.
  std::int64_t OffsetBase() const { return offsetBase_; }
  // Where the central directory begins (as found by LoadDir or placed by the last SaveDir).
  std::int64_t DirStart() const { return dirStart_; }
  bool OemFileNames() const { return oemFileNames_; }
  // Whether LoadDir found no end record and rebuilt the directory from local headers.
  bool Rebuilt() const { return rebuilt_; }

 private:
  std::int64_t directoryStart(std::int64_t endPosition, const TArcZipCentralDirEnd& end, bool& zip64,
                              TArcZip64CentralDirEnd& end64);
  void readEntries(std::int64_t start, std::int64_t end, std::uint64_t count, bool countBySize);
  bool loadFrom(const TArcZipCentralDirEnd& end, std::int64_t position);
  bool findLooseZipEnd(TArcZipCentralDirEnd& record, std::int64_t& position, std::int64_t below);
  void correctZipOffsets(std::int64_t dirStart);
  void recoveryScan();
  void recoverEntry(std::int64_t position, std::int64_t streamSize);

  TStream* stream_;
  bool oemFileNames_;
  TArcDirArray dir_;
  TArcDirArray snapshot_;
  std::string comment_;
  TArcZipCentralDirEnd endRecord_;
  TArcZip64CentralDirEnd zip64End_;
  TArcZip64CentralDirEndLocator zip64Locator_;
  bool zip64_ = false;
  std::int64_t stubSize_ = 0;
  std::int64_t offsetBase_ = 0;
  std::int64_t dirStart_ = 0;
  bool rebuilt_ = false;
};

// Whether an entry's stored name is enciphered: encrypted, and native (by the archive's
// family or by the entry's own native version value).
bool NameIsEnciphered(const TArcZipCentralDir& header, bool nativeFamily);

}  // namespace brenquil
