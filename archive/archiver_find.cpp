// Member lookup by name or mask. Every lookup of the component goes through findFrom.
#include <algorithm>
#include <memory>

#include "archive/ansi_case.h"
#include "archive/archiver.h"
#include "archive/internal/dir_manager.h"
#include "archive/mask_match.h"
#include "archive/internal/member_name_index.h"
#include "archive/name_codec.h"

namespace brenquil {
namespace {

constexpr std::uint32_t kFilteredAttributes = 0x02 | 0x04 | 0x08 | 0x10;

std::string folderPart(const std::string& name) {
  const auto slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string fileNamePart(const std::string& name) {
  const auto slash = name.find_last_of('/');  // names hold only "/"; a 0x5C may be a trail byte
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string prepareMask(const std::string& mask, bool keepDrive) {
  std::string m = mask;
  if (!keepDrive && m.size() >= 2 && m[1] == ':' && std::isalpha(static_cast<unsigned char>(m[0]))) m.erase(0, 2);
  ForwardSlashes(m);
  return m;
}

}  // namespace

// Whether entry `i` passes the lookup: its name or file-name part, its folder and its attributes.
bool TBaseArchiver::entryMatches(int i, const std::string& mask, const std::string& maskFolder,
                                 std::uint32_t attributes) const {
  const TDirItem item = dir_->Dir().GetItem(i);
  std::string name = item.Name;
  if (!name.empty() && name.back() == '/') name.pop_back();
  if (!Options.Recurse && folderPart(name) != maskFolder) return false;
  if (!MatchesMask(name, mask) && !MatchesMask(fileNamePart(name), mask)) return false;
  return (item.header.externalAttributes & kFilteredAttributes & ~attributes) == 0;
}

// The index is built from a committed directory only: while an update is pending, names
// come and go without the directory being saved, so lookups walk it.
const MemberNameIndex* TBaseArchiver::nameIndex() const {
  if (updateCount_ > 0) return nullptr;
  const MemberNameIndex::Identity identity{dir_.get(), dir_->Dir().GetCount(), dir_->DirStart()};
  if (!nameIndex_ || !(nameIndex_->identity() == identity))
    nameIndex_ = std::make_shared<const MemberNameIndex>(dir_->Dir(), identity);
  return nameIndex_.get();
}

// Before the name index exists: the first entry whose stored name is the looked-for name
// enciphered is found without deciphering a name, and only the entries up to it are read,
// since one of them may match in another case or by its file-name part; with `anyMatch` the
// hit itself will do. -1 leaves the lookup to the index: no such entry, or it fails the other
// conditions.
int TBaseArchiver::findByStoredName(int start, const std::string& mask, const std::string& maskFolder,
                                    std::uint32_t attributes, bool anyMatch) const {
  const MemberNameIndex::Identity identity{dir_.get(), dir_->Dir().GetCount(), dir_->DirStart()};
  if (nameIndex_ && nameIndex_->identity() == identity) return -1;
  // Each lookup by stored name walks the directory up to its hit. That is the quickest way to
  // the few members a book needs when it opens, but a reader of many members (a search that
  // reads notes, an index being built) would walk it again every time: after the first few,
  // the index of names, made once, answers instead.
  constexpr int kStoredNameLookups = 8;
  if (++storedNameLookups_ > kStoredNameLookups) return -1;
  std::string stored = dir_->OemFileNames() ? AnsiToOem(mask) : mask;
  EncipherName(stored);
  const int hit = dir_->Dir().FindStoredName(stored, mask, start);
  if (hit < 0) return -1;
  if (anyMatch) return entryMatches(hit, mask, maskFolder, attributes) ? hit : -1;
  for (int i = start; i <= hit; ++i)
    if (entryMatches(i, mask, maskFolder, attributes)) return i;
  return -1;
}

int TBaseArchiver::findFrom(int start, const std::string& rawMask, std::uint32_t attributes, bool anyMatch) const {
  const std::string mask = prepareMask(rawMask, Options.StorePath == spFullPathWithDrive);
  const std::string maskFolder = folderPart(mask);
  start = std::max(start, 0);
  if (MemberNameIndex::Answers(mask)) {
    if (const int hit = findByStoredName(start, mask, maskFolder, attributes, anyMatch); hit >= 0) return hit;
    if (const MemberNameIndex* index = nameIndex()) {
      const std::vector<int> hits = index->Candidates(mask);
      for (auto at = std::lower_bound(hits.begin(), hits.end(), start); at != hits.end(); ++at)
        if (entryMatches(*at, mask, maskFolder, attributes)) return *at;
      return -1;
    }
  }
  for (int i = start; i < dir_->Dir().GetCount(); ++i)
    if (entryMatches(i, mask, maskFolder, attributes)) return i;
  return -1;
}

void TBaseArchiver::fillArchiveItem(int index, TArcArchiveItem& out) const {
  const TDirItem item = dir_->Dir().GetItem(index);
  std::string name = item.Name;
  if (!name.empty() && name.back() == '/') name.pop_back();
  out.FileName = fileNamePart(name);
  out.StoredPath = folderPart(name);
  std::replace(out.StoredPath.begin(), out.StoredPath.end(), '/', '\\');
  out.CompressedSize = static_cast<std::int64_t>(item.compressedSize());
  out.UncompressedSize = static_cast<std::int64_t>(item.uncompressedSize());
  if (out.UncompressedSize == 0) {
    out.CompressionRate = 100;
  } else {
    const double rate = (1.0 - static_cast<double>(out.CompressedSize) / static_cast<double>(out.UncompressedSize)) * 100;
    out.CompressionRate = rate < 0 ? 0 : static_cast<int>(rate);
  }
  out.Encrypted = item.isEncrypted();
  out.Time = item.header.time;
  out.Date = item.header.date;
  out.CRC = item.header.crc32;
  out.ExternalFileAttributes = item.header.externalAttributes;
  out.Comment = item.extras().Comment;
  out.Index = index;
}

bool TBaseArchiver::FindFirst(const std::string& mask, TArcArchiveItem& item, std::uint32_t attributes,
                              const std::string&) {
  requireOpen();
  item.Mask = mask;
  item.Attributes = attributes;
  item.FromBatch = false;
  const int hit = findFrom(0, mask, attributes);
  if (hit < 0) return false;
  fillArchiveItem(hit, item);
  return true;
}

bool TBaseArchiver::HasMember(const std::string& mask, std::uint32_t attributes) const {
  requireOpen();
  return findFrom(0, mask, attributes, true) >= 0;
}

bool TBaseArchiver::FindNext(TArcArchiveItem& item) {
  requireOpen();
  const int hit = findFrom(item.Index + 1, item.Mask, item.Attributes);
  if (hit < 0) return false;
  fillArchiveItem(hit, item);
  return true;
}

}  // namespace brenquil
