// create ARCHIVE [--comment TEXT] [--password PW] [--mode 0-9] [--algorithm zlib|bzip2] [--crypto 0-7] NAME=FILE...
#include <unistd.h>

#include <charconv>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/member_sources.h"

namespace brenquil::tool {

bool ParseDigit(const std::optional<std::string>& text, int max, int& value) {
  if (!text) return true;
  const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  return ec == std::errc() && ptr == text->data() + text->size() && value >= 0 && value <= max && !text->empty();
}

int RunCreate(Args args) {
  const Command& self = FindCommand("create");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--comment", "--password", "--mode", "--algorithm", "--crypto"}, {}, p))
    return kExitUsage;
  std::vector<MemberSource> sources;
  if (p.positional.size() < 2) return UsageError(self, "give the archive and at least one NAME=FILE");
  const std::string problem =
      ParseMemberSources(std::vector<std::string>(p.positional.begin() + 1, p.positional.end()), sources);
  if (!problem.empty()) return UsageError(self, problem);
  int mode = 1, crypto = 0;
  if (!ParseDigit(p.value("--mode"), 9, mode)) return UsageError(self, "--mode must be 0-9");
  if (!ParseDigit(p.value("--crypto"), 7, crypto)) return UsageError(self, "--crypto must be 0-7");
  const std::string algorithm = p.value("--algorithm").value_or("zlib");
  if (algorithm != "zlib" && algorithm != "bzip2") return UsageError(self, "--algorithm must be zlib or bzip2");
  const std::string& path = p.positional[0];
  const int code = RunGuarded([&] {
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.Password = ArchivePassword(a, p.value("--password").value_or(""));
    a.SetCompressionAlgorithm(algorithm == "bzip2" ? caBZIP : caZLIB);
    a.SetCompressionMode(static_cast<unsigned>(mode));
    a.SetCryptoAlgorithm(static_cast<TArcCryptoAlgorithm>(crypto));
    if (const auto comment = p.value("--comment")) a.SetFileComment(*comment);
    return AddCommitAndClose(a, sources);
  });
  if (code != kExitOk) ::unlink(path.c_str());
  return code;
}

}  // namespace brenquil::tool
