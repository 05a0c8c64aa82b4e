#pragma once

// The archive component: opens an archive held in a stream or a file, finds and extracts
// members, adds members and commits them. Single-threaded; the caller's stream must outlive
// the open archive.
//
// Errors. What the operations raise is of one family, EArchiveError (archive_error.h):
//   EArcException          the layer's own errors, with a native code and the message table;
//   EReadError             the bytes ended early: a cut or damaged archive, a caller's stream
//                          or buffer shorter than asked for;
//   EWriteError            a stream took fewer bytes than were written (a full disk);
//   EFileError             a file named by the caller or the layer (EFOpenError, EFCreateError,
//                          EFReadError) could not be opened, created, read, flushed or closed;
//                          the message holds the path and the system's reason;
//   EStreamError           the other stream errors (a negative position, a read-only stream);
//   ENameTooLong           an add whose stored name is longer than kMaxNameLength;
//   EStandardMemberEncrypted  an add of a standard ZIP member with a password;
//   EUnsupportedAlgorithm  a PPM member, read or written;
//   EZlibError, EBZip2Error, and EArchiveError itself: the compressor or a cipher could not
//                          be set up while writing.
// Only what no layer can wrap passes besides: std::bad_alloc when memory runs out,
// std::system_error when the block threads cannot start, and whatever the caller's own
// streams and event handlers throw. IsNotAnArchive tells, after a failed open, bytes that are
// no archive from bytes that could not be reached.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/crypto/algorithms.h"
#include "archive/dialog_hooks.h"
#include "archive/dir_item.h"

namespace brenquil {

class TStream;
class TArcDirManager;
class MemberNameIndex;

enum TArcCompressionAlgorithm : std::uint8_t { caZLIB = 0, caBZIP = 1, caPPM = 2 };
enum TArcCompressionLevel : std::uint8_t { clNone = 0, clFastest = 1, clNormal = 2, clMax = 3 };
enum TArcSpanningMode : std::uint8_t { smNone, smSpanning, smSplitting };
enum TArcStorePathMode : std::uint8_t { spNoPath, spRelativePath, spFullPath, spFullPathWithDrive };
enum TArcFileShareMode : std::uint8_t {
  smShareCompat, smShareExclusive, smShareDenyWrite, smShareDenyRead, smShareDenyNone
};
enum TArcOverwriteMode : std::uint8_t { omPrompt, omAlways, omNever, omIfNewer, omIfOlder };
enum TZip64Mode : std::uint8_t { zmDisabled, zmAuto, zmAlways };
// How the members added from now on are coded. mfNative: the block format (methods 252-255),
// which only this component reads. mfStandard: standard ZIP members that every ZIP reader
// reads: deflated (method 8) at the compression mode's level, or stored (method 0) when the
// mode is 0 or when deflate would not make the content smaller. A standard member's name is
// written in UTF-8, flagged so, when it is not plain ASCII; the member carries no extra field
// unless it needs Zip64, and its local header holds its final sizes (no data descriptor). An
// archive that held no members when an update began and gets a standard member in it becomes
// an archive of the ZIP family, so that other programs find its directory. Writing an EPUB:
//   TArchiver a; a.MemberFormat = mfStandard; a.OpenArchive(stream, true); a.BeginUpdate();
//   a.SetCompressionMode(0); a.AddFromString("mimetype", "application/epub+zip", 0x20, time);
//   a.SetCompressionMode(6); ...each further member in order...; a.EndUpdate(); a.Close();
// Members keep the order of their adds, and the first one is then stored with no extra field.
// Adds from memory and the commit are linear in the member count.
enum TArcMemberFormat : std::uint8_t { mfNative, mfStandard };

inline constexpr std::uint32_t kAllAttributes = 10431;  // 0x28BF

// An add refused because its stored name is longer than a directory keeps (kMaxNameLength
// bytes); nothing was added.
class ENameTooLong : public EArchiveError {
 public:
  explicit ENameTooLong(const std::string& storedName);
};

// A rename refused because another member already has the new name (compared as lookups
// compare names); nothing was renamed.
class ERenameTaken : public EArchiveError {
 public:
  explicit ERenameTaken(const std::string& storedName);
};

// An add of a standard member (mfStandard) while a password is set: the traditional ZIP
// cipher is read but not written. Nothing was added.
class EStandardMemberEncrypted : public EArchiveError {
 public:
  explicit EStandardMemberEncrypted(const std::string& storedName);
};

// Inert: stored only; this component writes and reads no volumes.
struct TArcSpanningOptions {
  bool AdvancedNaming = true;
  std::int64_t VolumeSize = 0;  // 0: detect automatically
};

struct TArcOptions {
  // Stored names of adds; spFullPathWithDrive also keeps a drive in lookup masks.
  TArcStorePathMode StorePath = spRelativePath;
  bool Recurse = true;                            // off: a lookup also compares the folder part
  TArcFileShareMode ShareMode = smShareDenyNone;  // inert: files are opened without share modes
  // Adds (content from memory has no age: omIfNewer and omIfOlder keep the member) and
  // extraction to disk.
  TArcOverwriteMode OverwriteMode = omAlways;
  bool CreateDirs = true;       // extraction to disk
  bool ReplaceReadOnly = true;  // extraction to disk
  // Extraction to disk: only the read-only bit (0x01) has a meaning here (mode 0444); hidden,
  // system and archive bits are not applied.
  bool SetAttributes = true;
  std::uint32_t SearchAttr = kAllAttributes;  // inert: lookups take the attribute set passed to them
  // After each commit to an archive file the component opened (a caller's stream is not
  // flushed). Extracted files are never flushed: there are no removable-drive types here.
  bool FlushBuffers = true;
  bool OEMFileNames = true;  // names read and written in the OEM code page
};

// The result of a lookup.
struct TArcArchiveItem {
  std::string FileName;    // file-name part of the stored name
  std::string StoredPath;  // folder part, backslash separators
  std::int64_t CompressedSize = 0;
  std::int64_t UncompressedSize = 0;
  int CompressionRate = 0;
  bool Encrypted = false;
  std::uint16_t Time = 0;
  std::uint16_t Date = 0;
  std::uint32_t CRC = 0;
  std::uint32_t ExternalFileAttributes = 0;
  std::string Comment;
  // search state
  int Index = -1;
  std::string Mask;
  std::uint32_t Attributes = kAllAttributes;
  bool FromBatch = false;  // always false: there are no batch lookups
};

// Whether four bytes begin a record that an archive file starts with: a member's local header
// or an empty archive's end record, native or ZIP.
bool BeginsAsArchive(const std::uint8_t* fourBytes);

class TBaseArchiver;
using TArcOnPasswordEvent =
    std::function<void(TBaseArchiver& sender, const std::string& fileName, std::string& newPassword, bool& skipFile)>;
using TArcOnProcessFileFailureEvent =
    std::function<void(TBaseArchiver& sender, const std::string& fileName, TArcProcessOperation operation,
                       int nativeError, int errorCode, const std::string& message, FailureAnswer& action)>;
using TArcOnProgressEvent = std::function<void(TBaseArchiver& sender, double fraction, bool& cancel)>;
using TArcOnConfirmEvent = std::function<void(TBaseArchiver& sender, const std::string& fileName, bool& confirm)>;
using TArcOnNameEvent = std::function<void(TBaseArchiver& sender, std::string& fileName)>;
using TArcNotifyEvent = std::function<void(TBaseArchiver& sender)>;

class TBaseArchiver {
 public:
  TBaseArchiver();
  virtual ~TBaseArchiver();
  TBaseArchiver(const TBaseArchiver&) = delete;
  TBaseArchiver& operator=(const TBaseArchiver&) = delete;

  // --- settings ---
  // Settings and events marked inert are stored and never consulted or fired on this
  // platform: the features behind them (volumes, self-extracting stubs, batch operations on
  // masks, adds from disk) are not part of this component. Do not rely on them.
  std::string Name;  // the component name; prefixes error messages
  std::string FileName;
  std::string Password;
  std::string BaseDir;  // stored names of adds are relative to it; ExtractFiles writes below it
  std::string TempDir;  // the commit's temporary file; empty: $TMPDIR, else /tmp
  bool ExtractCorruptedFiles = false;
  bool InMemory = false;
  // Only two checks read it: a mode other than smNone refuses a caller's stream (native 51) and
  // skips the not-found check of OpenArchive(mode). No volume is ever split or asked for.
  TArcSpanningMode SpanningMode = smNone;
  TArcSpanningOptions SpanningOptions;  // inert
  std::string SFXStub;                  // inert: no stub is written
  std::vector<std::string> FileMasks;           // inert: ExtractFiles and FindFirst take their mask
  std::vector<std::string> ExclusionMasks;      // inert
  std::vector<std::string> NoCompressionMasks;  // inert: only adds from disk would read it
  TArcOptions Options;
  std::string CurrentVersion;  // informational; never stored in archives
  // Read when a member is added, like Password and the compression mode.
  TArcMemberFormat MemberFormat = mfNative;

  // --- events ---
  TArcOnProgressEvent OnFileProgress;  // ExtractFiles and commits; setting `cancel` stops them
  TArcOnProgressEvent OnOverallProgress;  // inert: never fired
  TArcOnConfirmEvent OnConfirmOverwrite;  // omPrompt, on adds and on extraction to disk
  TArcOnConfirmEvent OnConfirmProcessFile;  // each member ExtractFiles is about to extract
  TArcNotifyEvent AfterOpen;
  TArcOnPasswordEvent OnPassword;
  TArcOnProcessFileFailureEvent OnProcessFileFailure;  // members of ExtractFiles and of commits
  // Inert: never fired. A full disk shows as a failed write instead: EWriteError, or a member
  // that fails (native 8 when extracted to disk, 34 when committed) through OnProcessFileFailure.
  TArcNotifyEvent OnRequestBlankVolume, OnRequestFirstVolume, OnRequestLastVolume, OnRequestMiddleVolume;
  TArcNotifyEvent OnDiskFull, OnProcessVolumeFailure;
  TArcOnNameEvent OnStoreFile;    // may change the stored name of an add (not its attributes)
  TArcOnNameEvent OnExtractFile;  // may change the name ExtractFiles writes below BaseDir

  TArcCompressionLevel CompressionLevel() const { return compressionLevel_; }
  void SetCompressionLevel(TArcCompressionLevel level);
  std::uint8_t CompressionMode() const { return compressionMode_; }
  void SetCompressionMode(unsigned mode);  // above 9: native 5, nothing changes
  std::uint16_t CompMethod() const { return compMethod_; }

  // --- state ---
  bool Active() const { return active_; }
  bool GetEncrypted() const;
  int UpdateCount() const { return updateCount_; }
  const TArcDirManager* DirManager() const { return dir_.get(); }
  // The open archive has a ZIP end record (a file of another program, or one of ours written as
  // ZIP), rather than the native one.
  bool IsZipFamily() const;
  int Count() const;  // members of the open archive (0 when closed)
  // A copy of entry `index`: a directory read from a file keeps no entry objects.
  TDirItem Item(int index) const;

  // --- opening and closing ---
  void OpenArchive(TStream& stream, bool create);
  void OpenArchive(std::uint16_t mode);
  void OpenArchive();
  // Commits what is pending (the update a closing archive still has), writes the empty
  // directory of a created archive that nothing was written to, and closes, releasing the
  // archive file. A failure reaches the caller: the commit's exception (the archive restored
  // as it was before the update) or the archive file's failure to flush or close (EFileError).
  // The component is closed afterwards in every case, so the changes of a failed Close are
  // gone; a caller that writes archives closes with this and treats an exception as failure.
  void Close();
  // The same, but it never raises: a failed final commit is lost without a word. For callers
  // that only read, and for reopening (OpenArchive closes what was open this way).
  void CloseArchive() noexcept;
  std::string GetFileComment() const;
  void SetFileComment(const std::string& text);

  // --- lookup and extraction ---
  // `exclusion` (here and in ExtractFiles) is inert: no entry is ever excluded by it.
  bool FindFirst(const std::string& mask, TArcArchiveItem& item, std::uint32_t attributes = kAllAttributes,
                 const std::string& exclusion = {});
  bool FindNext(TArcArchiveItem& item);
  // Whether FindFirst would find a member: the same answer, but any match will do, so a
  // member found by its stored name is not preceded by a walk for an earlier match.
  bool HasMember(const std::string& mask, std::uint32_t attributes = kAllAttributes) const;
  void ExtractItem(int index, TStream& destination);
  void ExtractToStream(const std::string& name, TStream& stream);
  void ExtractToString(const std::string& name, std::string& text);
  void ExtractToBuffer(const std::string& name, void* buffer, std::size_t count);
  // Members matching `mask` to disk below BaseDir; a name that would leave BaseDir is refused
  // per member (native 19, through OnProcessFileFailure).
  void ExtractFiles(const std::string& mask, std::uint32_t attributes = kAllAttributes,
                    const std::string& exclusion = {});
  bool IsFilePasswordValid(const std::string& name, const std::string& password);

  // --- adding and committing ---
  void AddFromString(const std::string& name, const std::string& text, std::uint32_t attributes,
                     std::int64_t unixTime = 0);
  void AddFromStream(const std::string& name, TStream& stream, std::uint32_t position, std::uint32_t count,
                     std::uint32_t attributes, std::int64_t unixTime = 0);
  void AddFromBuffer(const std::string& name, const void* buffer, std::size_t count, std::uint32_t attributes,
                     std::int64_t unixTime = 0);
  // Changes to the member at `index` (directory order). Like an add, each runs in its own update
  // bracket: outside an explicit update it is committed before it returns. A rename rewrites the
  // member's local header and keeps its data; a comment change rewrites only the directory. A
  // new name longer than kMaxNameLength raises ENameTooLong, a comment longer than 65535 bytes
  // native 16, as does an index outside the directory.
  void DeleteItem(int index);
  void RenameItem(int index, const std::string& newName);
  void SetItemComment(int index, const std::string& comment);
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();
  void ForceUpdate();

  // The stored name an added file name gets from BaseDir and StorePath (a folder on disk
  // gets a trailing "/").
  std::string StoredNameOf(const std::string& name) const;

 protected:
  virtual void SetCompMethod();
  virtual void DoOnPassword(const std::string& fileName, std::string& password, bool& skip);
  virtual void DoOnProcessFileFailure(const std::string& fileName, TArcProcessOperation operation, int nativeError,
                                      int errorCode, const std::string& message, FailureAnswer& action);
  virtual bool DoOnConfirmProcessFile(const std::string& fileName);
  virtual void DoOnExtractFile(std::string& fileName);
  virtual void DoOnStoreFile(std::string& fileName);
  virtual void DoOnFileProgress(double fraction);

  // Member data (the archive stream stands at the local header / at the record position).
  bool InternalDecompressFile(TStream& archive, TStream& destination, const TDirItem& item);
  bool InternalCompressFile(TStream& source, TStream& archive, TDirItem& item);
  // A standard member's data (method 0 or 8); may turn a deflated member into a stored one.
  bool compressStandardMember(TStream& source, TStream& archive, TDirItem& item);
  virtual TArcCompressionAlgorithm compressionAlgorithmForWrite() const { return caZLIB; }
  virtual TArcCryptoAlgorithm cryptoAlgorithmForWrite() const { return caRijndael_128; }

  // The destructors' close, the last resort for an archive nobody closed: it cannot raise, so a
  // failure goes to the program's failure reporter (archive/failure_reporter.h).
  void closeInDestructor() noexcept;

  [[noreturn]] void raise(int nativeError, std::initializer_list<std::string> args = {}) const;
  void requireOpen() const;
  void requireNoUpdate() const;

  std::uint8_t compressionMode_ = 1;
  TArcCompressionLevel compressionLevel_ = clFastest;
  std::uint16_t compMethod_ = 254;
  TZip64Mode zip64Mode_ = zmAuto;

 private:
  bool checkPassword(TStream& archive, const TDirItem& item, const std::uint8_t* header);
  bool decodeOwnMember(TStream& archive, TStream& destination, const TDirItem& item, std::uint64_t expected);
  bool decodeZipMember(TStream& archive, TStream& destination, const TDirItem& item, std::uint64_t expected,
                       std::uint16_t localFlags, std::uint16_t localTime, std::uint32_t localCrc);
  // The first entry from `start` on that passes the lookup, or -1; with `anyMatch`, any such
  // entry: the one stored under the name may answer without a walk to it.
  int findFrom(int start, const std::string& mask, std::uint32_t attributes, bool anyMatch = false) const;
  bool entryMatches(int index, const std::string& mask, const std::string& maskFolder, std::uint32_t attributes) const;
  const MemberNameIndex* nameIndex() const;
  int findByStoredName(int start, const std::string& mask, const std::string& maskFolder,
                       std::uint32_t attributes, bool anyMatch) const;
  void fillArchiveItem(int index, TArcArchiveItem& item) const;
  void extractTaggedFile(int index, const TDirItem& entry, const std::string& name, const std::string& base);
  std::string storedName(const std::string& name, bool diskFolders) const;
  int addFileInit(const std::string& name);
  void fillDirItem(TDirItem& item, const std::string& name);
  void addSource(const std::string& name, std::uint32_t attributes, std::int64_t unixTime,
                 const std::function<void(TDirItem&)>& attach);
  void endRefusedAdd();
  void editItem(int index, const std::function<void(TArcDirArray& dir)>& change);
  void commit();
  bool writeModifiedMember(int& index);
  void writeMember(TDirItem& item);
  std::unique_ptr<TStream> openOwnStream(std::uint16_t mode);

  bool active_ = false;
  bool customStream_ = false;
  std::uint16_t openMode_ = 0;
  TStream* stream_ = nullptr;
  std::unique_ptr<TStream> ownStream_;
  std::unique_ptr<TArcDirManager> dir_;
  mutable std::shared_ptr<const MemberNameIndex> nameIndex_;  // built by the first lookup by name
  mutable int storedNameLookups_ = 0;  // since the archive was opened
  int updateCount_ = 0;
  bool cancel_ = false;
  bool skip_ = false;
  bool progress_ = false;
};

class TArchiver : public TBaseArchiver {
 public:
  TArchiver();
  // Closes (and commits) while this class's algorithm settings still apply.
  ~TArchiver() override { closeInDestructor(); }
  TArcCompressionAlgorithm CompressionAlgorithm() const { return compressionAlgorithm_; }
  // Stores the algorithm only; the method code follows at the next mode or level change.
  void SetCompressionAlgorithm(TArcCompressionAlgorithm algorithm) { compressionAlgorithm_ = algorithm; }
  TArcCryptoAlgorithm CryptoAlgorithm() const { return cryptoAlgorithm_; }
  void SetCryptoAlgorithm(TArcCryptoAlgorithm algorithm) { cryptoAlgorithm_ = algorithm; }
  // True while the open archive is one whose end record was missing, so that its directory
  // was rebuilt from local headers (Count() is the number of members found); a damaged or
  // cut archive reads this way and must not be reported as sound.
  bool DirectoryRebuilt() const;

 protected:
  void SetCompMethod() override;
  TArcCompressionAlgorithm compressionAlgorithmForWrite() const override { return compressionAlgorithm_; }
  TArcCryptoAlgorithm cryptoAlgorithmForWrite() const override { return cryptoAlgorithm_; }

 private:
  TArcCompressionAlgorithm compressionAlgorithm_ = caZLIB;
  TArcCryptoAlgorithm cryptoAlgorithm_ = caRijndael_128;
};

}  // namespace brenquil
