#pragma once

// Writes a whole archive in memory: one commit for all members.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brenquil {
class TArchiver;
class TStream;
}  // namespace brenquil

namespace brenquil::tool {

struct NewMember {
  std::string name;  // ANSI
  std::string bytes;
  std::uint32_t attributes = 32;
  unsigned mode = 1;  // compression mode 0-9; 0 stores the bytes as they are (still enciphered)
  // When set, the member's bytes are made by this call when the commit reaches the member, on
  // the committing thread, in the order of the members: a big archive is then written while its
  // members are still being made. An exception it throws fails the commit.
  std::function<std::string()> produce = nullptr;
};

// The archive bytes; every member encrypted with `password` when it is not empty.
std::string WriteArchive(const std::string& comment, const std::string& password, const std::vector<NewMember>& members);

// An archive written into an empty stream in one or more commits: members added since the last
// commit are written by the next one, after those already written. Each member's bytes are let
// go once the commit has moved on to the next member.
class ArchiveWriter {
 public:
  ArchiveWriter(TStream& out, const std::string& comment, const std::string& password);
  ~ArchiveWriter();  // an archive not finished is left as its last commit wrote it
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  void add(NewMember member);
  // Throws what the commit or a member's `produce` throws; the archive is then as it was before.
  void commit();
  // The stored size of the member added last, once committed.
  std::uint64_t lastStoredSize() const;
  void finish();  // commits what is pending and closes the archive

  class MemberStream;

 private:
  std::unique_ptr<TArchiver> archiver_;
  std::vector<std::unique_ptr<MemberStream>> members_;  // the archive reads them until it is closed
  MemberStream* current_ = nullptr;   // the member the commit reads now
};

// A random password for an archive: letters and digits from the system's random source.
std::string RandomPassword(std::size_t length = 16);

}  // namespace brenquil::tool
