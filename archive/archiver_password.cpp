// The password check of encrypted members, the prompt loop and the password test.
#include <algorithm>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/crypto/password_check.h"
#include "archive/internal/dir_manager.h"
#include "archive/internal/member_data_header.h"
#include "archive/stream.h"
#include "archive/internal/zip_crypto.h"

namespace brenquil {
namespace {

PasswordCheck checkOf(const MemberDataHeader& header) {
  PasswordCheck check;
  check.checkCrc = header.CheckCrc;
  check.checkBytes = header.CheckBytes;
  return check;
}

}  // namespace

// Only the low byte of CryptoAlgorithm selects the check. Each miss asks the handler, which may
// change Password; a skip sets skip_ and returns false.
bool TBaseArchiver::checkPassword(TStream&, const TDirItem& item, const std::uint8_t* rawHeader) {
  const MemberDataHeader header = ParseMemberDataHeader(rawHeader);
  const int algorithm = header.CryptoAlgorithm & 0xFF;
  while (!PasswordMatches(checkOf(header), algorithm, Password)) {
    bool skip = false;
    DoOnPassword(item.Name, Password, skip);
    if (skip) {
      skip_ = true;
      return false;
    }
  }
  return true;
}

void TBaseArchiver::DoOnPassword(const std::string& fileName, std::string& password, bool& skip) {
  if (OnPassword) OnPassword(*this, fileName, password, skip);
  else DefaultPasswordPrompt(fileName, password, skip);
}

// An open archive with members answers from its directory; otherwise the answer is whether a
// password is set.
bool TBaseArchiver::GetEncrypted() const {
  if (active_ && dir_ && dir_->Dir().GetCount() > 0) return dir_->IsEncrypted();
  return !Password.empty();
}

// The given password is tested without changing Password. A missing member raises, an unencrypted
// one passes, and a short read returns false. The local header's name and extra field are skipped
// to reach either the member data header or, for stored and deflated ZIP members, the key header.
bool TBaseArchiver::IsFilePasswordValid(const std::string& name, const std::string& password) {
  requireOpen();
  TArcArchiveItem found;
  if (!FindFirst(name, found, kAllAttributes)) raise(native::kPasswordMemberNotFound, {name});
  const TDirItem item = dir_->Dir().GetItem(found.Index);
  if (!item.isEncrypted()) return true;
  TStream& archive = dir_->Stream();
  archive.SetPosition(static_cast<std::int64_t>(item.localOffset()));
  std::uint8_t raw[TArcZipFileHeader::kSize];
  if (archive.Read(raw, sizeof raw) != sizeof raw) return false;
  const TArcZipFileHeader local = ParseFileHeader(raw);
  archive.Seek(local.nameLength + local.extraLength, SeekOrigin::Current);
  if (item.header.method != method::kStoredZip && item.header.method != method::kDeflatedZip) {
    std::uint8_t rawData[MemberDataHeader::kSize];
    if (archive.Read(rawData, sizeof rawData) != sizeof rawData) return false;
    const MemberDataHeader header = ParseMemberDataHeader(rawData);
    return PasswordMatches(checkOf(header), header.CryptoAlgorithm & 0xFF, password);
  }
  std::uint8_t keyHeader[kZipKeyHeaderSize];
  if (archive.Read(keyHeader, sizeof keyHeader) != sizeof keyHeader) return false;
  // With a data descriptor the CRC is not known when the local header is written, so the time's
  // high byte is the check byte; otherwise the CRC's high byte is.
  const std::uint8_t check = (item.header.flags & kFlagDataDescriptor) ? static_cast<std::uint8_t>(item.header.time >> 8)
                                                                       : static_cast<std::uint8_t>(item.header.crc32 >> 24);
  TZipKey key("");
  return ZipInitPassword(keyHeader, password, check, key);
}

}  // namespace brenquil
