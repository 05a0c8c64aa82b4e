#include "tools/book/archive_writer.h"

#include <random>

#include "archive/archiver.h"
#include "archive/stream.h"

namespace brenquil::tool {

std::string WriteArchive(const std::string& comment, const std::string& password, const std::vector<NewMember>& members) {
  TMemoryStream out;
  TArchiver archiver;
  archiver.Options.OEMFileNames = true;
  archiver.OpenArchive(out, true);
  archiver.Password = password;
  archiver.SetFileComment(comment);
  archiver.BeginUpdate();
  for (const NewMember& m : members) {
    archiver.SetCompressionMode(m.mode);
    archiver.AddFromString(m.name, m.bytes, m.attributes);
  }
  archiver.Close();  // commits; a failed commit raises rather than return the archive without it
  return out.DataString();
}

std::string RandomPassword(std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::random_device random;
  std::string pw(length, ' ');
  for (auto& c : pw) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
  return pw;
}

}  // namespace brenquil::tool
