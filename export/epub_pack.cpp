#include "export/epub_pack.h"

#include "export/page_frame.h"

namespace brenquil::exporting {
namespace {

// Every member gets the same time (2000-01-01 00:00 UTC): the same book gives the same bytes.
constexpr std::int64_t kMemberTime = 946684800;
constexpr std::uint32_t kArchiveBit = 0x20;
// Text deflates at zip's default level; pictures (already packed) and attachments are stored.
constexpr unsigned kTextMode = 6;

}  // namespace

EpubPacker::EpubPacker(TStream& out) {
  zip_.MemberFormat = mfStandard;
  zip_.OpenArchive(out, true);
  zip_.BeginUpdate();
  zip_.SetCompressionMode(0);
  zip_.AddFromString("mimetype", kEpubMimetype, kArchiveBit, kMemberTime);
}

void EpubPacker::add(ExportFile&& file) {
  zip_.SetCompressionMode(file.packed ? kTextMode : 0);
  zip_.AddFromString(file.path, file.bytes, kArchiveBit, kMemberTime);
}

void EpubPacker::finish() {
  zip_.EndUpdate();
  zip_.Close();
}

}  // namespace brenquil::exporting
