#include "tools/book/archive_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/archiver.h"
#include "archive/crypto/random_bytes.h"
#include "archive/stream.h"

namespace brenquil::tool {

// A member's bytes as the archive reads them, made when the commit first asks for them.
class ArchiveWriter::MemberStream final : public TStream {
 public:
  MemberStream(NewMember& member, MemberStream*& current)
      : bytes_(std::move(member.bytes)), produce_(std::move(member.produce)), current_(current) {}

  std::size_t Read(void* buffer, std::size_t count) override {
    made();
    const std::size_t n = position_ < bytes_.size() ? std::min(count, bytes_.size() - position_) : 0;
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::size_t Write(const void*, std::size_t) override { throw EStreamError("a member's source is read-only"); }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    made();
    const std::int64_t base = origin == SeekOrigin::Beginning ? 0
                              : origin == SeekOrigin::Current ? static_cast<std::int64_t>(position_)
                                                              : static_cast<std::int64_t>(bytes_.size());
    if (base + offset < 0) throw EStreamError("Invalid stream position");
    position_ = static_cast<std::size_t>(base + offset);
    return base + offset;
  }
  std::int64_t Size() override {
    made();
    return static_cast<std::int64_t>(bytes_.size());
  }
  void SetSize(std::int64_t) override { throw EStreamError("a member's source is read-only"); }

 private:
  void made() {
    if (current_ == this) return;
    // The commit writes members in the order they were added and never goes back to one: the
    // one before this is done with.
    if (current_) current_->letGo();
    current_ = this;
    if (produce_) {
      std::function<std::string()> produce = std::move(produce_);
      produce_ = nullptr;
      bytes_ = produce();
    }
  }
  void letGo() { std::string().swap(bytes_); }

  std::string bytes_;
  std::function<std::string()> produce_;
  MemberStream*& current_;
  std::size_t position_ = 0;
};

ArchiveWriter::ArchiveWriter(TStream& out, const std::string& comment, const std::string& password)
    : archiver_(std::make_unique<TArchiver>()) {
  archiver_->Options.OEMFileNames = true;
  // Stored names are the names given; an absolute base spares asking the system for the
  // current folder at every add.
  archiver_->BaseDir.assign(1, '/');
  archiver_->OpenArchive(out, true);
  archiver_->Password = password;
  archiver_->SetFileComment(comment);
}

ArchiveWriter::~ArchiveWriter() {
  // An archive that failed is dropped unwritten; its members must outlive the archiver.
  if (archiver_) archiver_->CancelUpdate();
  archiver_.reset();
}

void ArchiveWriter::add(NewMember member) {
  if (archiver_->UpdateCount() == 0) archiver_->BeginUpdate();
  archiver_->SetCompressionMode(member.mode);
  const std::uint32_t attributes = member.attributes;
  const std::string name = member.name;
  members_.push_back(std::make_unique<MemberStream>(member, current_));
  archiver_->AddFromStream(name, *members_.back(), 0, 0, attributes);
}

void ArchiveWriter::commit() {
  if (archiver_->UpdateCount() > 0) archiver_->EndUpdate();
}

std::uint64_t ArchiveWriter::lastStoredSize() const {
  const int count = archiver_->Count();
  return count > 0 ? archiver_->Item(count - 1).compressedSize() : 0;
}

void ArchiveWriter::finish() {
  archiver_->Close();  // commits; a failed commit raises rather than return the archive without it
  archiver_.reset();
}

std::string WriteArchive(const std::string& comment, const std::string& password, const std::vector<NewMember>& members) {
  TMemoryStream out;
  ArchiveWriter writer(out, comment, password);
  for (const NewMember& m : members) writer.add(m);
  writer.finish();
  return std::move(out.DataString());
}

std::string RandomPassword(std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::vector<std::uint8_t> picks(length);
  RandomBelow(sizeof kAlphabet - 1, picks.data(), picks.size());
  std::string pw(length, ' ');
  for (std::size_t i = 0; i < length; ++i) pw[i] = kAlphabet[picks[i]];
  std::fill(picks.begin(), picks.end(), std::uint8_t{0});
  return pw;
}

}  // namespace brenquil::tool
