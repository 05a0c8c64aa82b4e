// create ARCHIVE [options] PATH|NAME=PATH...: a new archive, written beside its final name and
// renamed into place only when it is whole, so a failure never leaves half an archive nor
// destroys the one that --force would have replaced.
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/file_replacement.h"
#include "tools/book/member_sources.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

bool ParseDigit(const std::optional<std::string>& text, int max, int& value) {
  if (!text) return true;
  const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  return ec == std::errc() && ptr == text->data() + text->size() && value >= 0 && value <= max && !text->empty();
}

// Parses the PATH|NAME=PATH arguments after the archive; prints the problem and returns its
// exit code, or kExitOk.
int CollectSources(const Command& self, const ParsedArgs& p, std::vector<MemberSource>& sources) {
  if (p.positional.size() < 2) return UsageError(self, "give the archive and at least one PATH or NAME=PATH");
  const SourceProblem problem = ParseMemberSources(
      std::vector<std::string>(p.positional.begin() + 1, p.positional.end()), p.positional[0], sources);
  if (!problem) return kExitOk;
  if (problem.usage) return UsageError(self, problem.text);
  std::cerr << "brenquil-book: " << MessageForTerminal(problem.text) << '\n';
  return kExitError;
}

int RunCreate(Args args) {
  const Command& self = FindCommand("create");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--comment", "--password", "--mode", "--algorithm", "--crypto"},
                 {"--force", "-q", "--native", "--standard"}, p))
    return kExitUsage;
  int mode = 1, crypto = 0;
  if (!ParseDigit(p.value("--mode"), 9, mode)) return UsageError(self, "--mode must be 0-9");
  if (!ParseDigit(p.value("--crypto"), 7, crypto)) return UsageError(self, "--crypto must be 0-7");
  const std::string algorithm = p.value("--algorithm").value_or("zlib");
  if (algorithm != "zlib" && algorithm != "bzip2") return UsageError(self, "--algorithm must be zlib or bzip2");
  std::vector<MemberSource> sources;
  if (const int code = CollectSources(self, p, sources); code != kExitOk) return code;
  const std::string& path = p.positional[0];
  const FormatChoice format = ChooseMemberFormat(p.has("--native"), p.has("--standard"), NamedAsZip(path));
  if (!format.problem.empty()) return UsageError(self, format.problem);
  if (format.format == mfStandard) {
    if (!p.value("--password").value_or("").empty()) return UsageError(self, kStandardNoCipher);
    if (p.value("--algorithm") || p.value("--crypto"))
      return UsageError(self, "--algorithm and --crypto choose how --native members are coded");
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::cerr << "brenquil-book: " << MessageForTerminal(path) << ": is a folder\n";
    return kExitError;
  }
  if (std::filesystem::exists(path, ec) && !p.has("--force")) {
    std::cerr << "brenquil-book: " << MessageForTerminal(path) << ": exists; use add, or --force to replace it\n";
    return kExitError;
  }
  // Written beside the archive (the file a symbolic link points to) and renamed over it when
  // whole: an archive replaced with --force keeps its mode, and a link stays a link.
  return RunOnArchive(path, [&]() -> int {
    FileReplacement replacement(path);
    replacement.closeDescriptor();
    TArchiver a;
    a.FileName = replacement.temporary();
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.Password = ArchivePassword(a, p.value("--password").value_or(""));
    a.SetCompressionAlgorithm(algorithm == "bzip2" ? caBZIP : caZLIB);
    a.SetCompressionMode(static_cast<unsigned>(mode));
    a.SetCryptoAlgorithm(static_cast<TArcCryptoAlgorithm>(crypto));
    a.MemberFormat = format.format;
    if (const auto comment = p.value("--comment")) a.SetFileComment(*comment);
    const int code = AddCommitAndClose(a, sources, path, "creating", p.has("-q"));
    if (code == kExitOk) replacement.commit();
    return code;
  });
}

}  // namespace brenquil::tool
