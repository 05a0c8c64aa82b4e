// extract ARCHIVE [NAME|MASK ...] [-d DIR] [-o FILE] [--password PW] [--overwrite|--skip-existing] [-q]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/stream.h"
#include "base/error.h"
#include "tools/book/archive_session.h"
#include "tools/book/file_replacement.h"
#include "tools/book/progress.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

namespace {

// Members up to this size reach standard output only once their CRC has been verified, so a
// wrong password or a damaged member never leaves garbage in a pipe; larger ones stream.
constexpr std::uint64_t kMostHeldInMemory = 64u << 20;

// A destination that tells the progress line what reached it.
class CountedStream : public TStream {
 public:
  CountedStream(TStream& to, ProgressLine& progress) : to_(to), progress_(progress) {}
  std::size_t Read(void* buffer, std::size_t count) override { return to_.Read(buffer, count); }
  std::size_t Write(const void* buffer, std::size_t count) override {
    const std::size_t n = to_.Write(buffer, count);
    progress_.add(n);
    return n;
  }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return to_.Seek(offset, origin); }
  std::int64_t Size() override { return to_.Size(); }
  void SetSize(std::int64_t size) override { to_.SetSize(size); }
  void Flush() override { to_.Flush(); }

 private:
  TStream& to_;
  ProgressLine& progress_;
};

// Where one member goes: standard output, a file that is not a regular one (a pipe, a device)
// written as it is, or a regular file, new or replaced, written beside and renamed into place
// once the member is whole, so a failure never touches what the file held.
struct Output {
  std::unique_ptr<TStream> stream;
  std::unique_ptr<FileReplacement> replacement;
};

Output openOutput(const std::string& output, const std::string& archive) {
  Output out;
  if (output == "-") {
    out.stream = std::make_unique<TFileStream>(::dup(STDOUT_FILENO), "standard output");
    return out;
  }
  // Writing the archive over itself would lose it, and then the member too.
  std::error_code ignored;
  if (std::filesystem::equivalent(output, archive, ignored))
    throw Error(ErrorKind::File, output + ": is the archive itself");
  struct stat st {};
  const bool exists = ::stat(output.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw EFCreateError(output, std::strerror(EISDIR));
  if (exists && !S_ISREG(st.st_mode)) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw EFCreateError(output, std::strerror(errno));
    out.stream = std::make_unique<TFileStream>(fd, output);
    return out;
  }
  // A file the user may not write is not replaced behind the permission's back.
  if (exists && ::access(output.c_str(), W_OK) != 0) throw EFCreateError(output, std::strerror(errno));
  out.replacement = std::make_unique<FileReplacement>(output);
  out.stream = std::make_unique<TFileStream>(out.replacement->takeDescriptor(), output);
  return out;
}

// One member to FILE or, with "-", to standard output. Everything that can be checked before
// a byte is written is: the member, that it is the only one, and its password.
int extractOne(const ParsedArgs& p, const std::string& member, const std::string& output) {
  const bool toStdout = output == "-";
  const std::string& archive = p.positional[0];
  return RunOnArchive(archive, [&]() -> int {
    TArchiver a;
    PasswordPolicy passwords(a);
    OpenedArchive opened;
    if (const int code = OpenForCommand(a, archive, static_cast<std::uint16_t>(fmOpenRead), p.value("--password"),
                                        BookAccess::kMembers, std::cerr, true, opened))
      return opened.finish(code);
    const int matches = CountMembers(a, member);
    if (matches == 0) throw MakeArcException(a.Name, native::kMemberNotFound, {member});
    if (matches > 1) {
      std::cerr << "brenquil-book: " << MessageForTerminal(archive) << ": '" << MessageForTerminal(member)
                << "' matches " << matches << " members; -o writes one\n";
      return opened.finish(kExitUsage);
    }
    const int index = FindMember(a, member);
    const TDirItem& item = a.Item(index);
    if (item.isFolder()) throw Error(ErrorKind::File, MemberNameForTerminal(item) + ": is a folder");
    auto refused = [&] {
      std::cerr << "brenquil-book: wrong or missing password for \"" << MessageForTerminal(member) << "\"\n";
      return opened.finish(kExitPassword);
    };
    const auto passwordFits = [&](const std::string& password) {
      try {
        return a.IsFilePasswordValid(item.Name, password);
      } catch (const EArcException&) {
        return true;  // no check to read here: the extraction tells
      }
    };
    if (item.isEncrypted() && !passwordFits(a.Password)) {
      const auto typed = PromptOnTerminal("Password for \"" + MemberNameForTerminal(item) + "\": ");
      if (!typed || !passwordFits(ArchivePassword(a, *typed))) return refused();
      a.Password = ArchivePassword(a, *typed);
    }
    Output out = openOutput(output, archive);
    const bool held = toStdout && item.uncompressedSize() <= kMostHeldInMemory;
    TMemoryStream memory;
    ProgressLine progress("extracting", item.uncompressedSize(), p.has("-q"));
    CountedStream counted(held ? memory : *out.stream, progress);
    try {
      a.ExtractItem(index, counted);
      progress.clear();
    } catch (const EArcException& e) {
      progress.clear();
      if (!item.usesZipCrypto() || e.NativeError() != native::kMemberFailed) throw;
      std::cerr << "brenquil-book: " << MessageForTerminal(member) << ": " << kZipCryptoFailure << '\n';
      return opened.finish(kExitPassword);
    }
    if (passwords.refused()) return refused();
    if (held) out.stream->WriteBuffer(memory.DataString().data(), memory.DataString().size());
    if (auto* file = dynamic_cast<TFileStream*>(out.stream.get())) file->Close();
    if (out.replacement) out.replacement->commit();
    return opened.finish(kExitOk);
  });
}

// The members that NAMEs and MASKs select, in the archive layer's own matching, each extracted
// once below DIR by ExtractFiles; failures are collected and reported per member.
int extractMany(const ParsedArgs& p) {
  const std::string& archive = p.positional[0];
  std::vector<std::string> masks(p.positional.begin() + 1, p.positional.end());
  const bool everything = masks.empty();  // an empty archive extracts to nothing, without a word
  if (everything) masks.push_back("*");
  const std::string folder = p.value("-d").value_or("");
  return RunOnArchive(archive, [&]() -> int {
    TArchiver a;
    OpenedArchive opened;
    if (const int code = OpenForCommand(a, archive, static_cast<std::uint16_t>(fmOpenRead), p.value("--password"),
                                        BookAccess::kMembers, std::cerr, true, opened))
      return opened.finish(code);
    for (const std::string& mask : masks) {
      if (!everything && FindMember(a, mask) < 0) {
        std::cerr << "brenquil-book: " << MessageForTerminal(archive) << ": no member matches '"
                  << MessageForTerminal(mask) << "'\n";
        return kExitError;
      }
    }
    if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (!std::filesystem::is_directory(folder, ec)) {
        std::cerr << "brenquil-book: " << MessageForTerminal(folder) << ": cannot be made a folder\n";
        return opened.finish(kExitError);
      }
      a.BaseDir = folder;
    }
    a.Options.OverwriteMode = p.has("--overwrite") ? omAlways : p.has("--skip-existing") ? omNever : omPrompt;

    // The members each pass of each mask selects, as ExtractFiles will find them.
    std::vector<std::pair<std::string, bool>> passes;  // pattern, for names flagged as UTF-8
    for (const std::string& mask : masks) {
      if (const auto ansi = NameFromTerminal(mask)) passes.emplace_back(*ansi, false);  // else no such name
      passes.emplace_back(mask, true);
    }
    std::uint64_t total = 0;
    {
      std::set<int> selected;
      for (const auto& [pattern, utf8] : passes) {
        TArcArchiveItem found;
        for (bool hit = a.FindFirst(pattern, found); hit; hit = a.FindNext(found))
          if (a.Item(found.Index).hasUtf8Name() == utf8 && selected.insert(found.Index).second)
            total += a.Item(found.Index).uncompressedSize();
      }
    }
    ProgressLine progress("extracting", total, p.has("-q"));
    std::set<int> done;        // extracted already, for an earlier mask
    std::vector<std::string> existing, failures;
    int passwordFailures = 0;
    int current = -1;          // the member being extracted
    std::uint64_t before = 0;  // bytes of the members extracted before it
    bool utf8Pass = false;     // which names this pass of a mask is for (see FindMember)
    auto shownCurrent = [&](const std::string& fallback) {
      return current >= 0 && current < a.Count() ? MemberNameForTerminal(a.Item(current)) : MessageForTerminal(fallback);
    };
    a.OnConfirmProcessFile = [&](TBaseArchiver& sender, const std::string& name, bool& confirm) {
      int next = current + 1;
      while (next < sender.Count() && sender.Item(next).Name != name) ++next;
      if (next >= sender.Count()) return;
      current = next;
      const TDirItem& item = sender.Item(current);
      const bool utf8 = item.hasUtf8Name();
      confirm = utf8 == utf8Pass && done.insert(current).second;
      if (confirm) before += item.uncompressedSize();  // counted as done once it starts; see below
    };
    a.OnFileProgress = [&](TBaseArchiver& sender, double fraction, bool&) {
      if (current < 0 || current >= sender.Count()) return;
      const double size = static_cast<double>(sender.Item(current).uncompressedSize());
      progress.set(before - sender.Item(current).uncompressedSize() + static_cast<std::uint64_t>(fraction * size));
    };
    a.OnConfirmOverwrite = [&](TBaseArchiver&, const std::string& target, bool& confirm) {
      existing.push_back(target);
      confirm = false;
    };
    a.OnPassword = [&](TBaseArchiver& sender, const std::string& name, std::string& password, bool& skip) {
      progress.clear();
      const auto typed = PromptOnTerminal("Password for \"" + MessageForTerminal(name) + "\": ");
      if (typed && !typed->empty()) {
        password = ArchivePassword(sender, *typed);
        return;
      }
      failures.push_back(shownCurrent(name) + ": wrong or missing password");
      ++passwordFailures;
      skip = true;
    };
    a.OnProcessFileFailure = [&](TBaseArchiver& sender, const std::string& name, TArcProcessOperation, int native,
                                 int, const std::string& message, FailureAnswer& action) {
      const bool zipCrypto = current >= 0 && current < sender.Count() && sender.Item(current).usesZipCrypto() &&
                             native == native::kMemberFailed;
      failures.push_back(shownCurrent(name) + ": " + (zipCrypto ? std::string(kZipCryptoFailure) : MessageForTerminal(message)));
      if (zipCrypto) ++passwordFailures;
      action = FailureAnswer::Ignore;
    };
    for (const auto& [pattern, utf8] : passes) {
      utf8Pass = utf8;
      current = -1;
      a.ExtractFiles(pattern);
    }
    progress.set(before);
    progress.clear();
    for (const std::string& f : failures) std::cerr << "brenquil-book: " << MessageForTerminal(archive) << ": " << f << '\n';
    for (const std::string& e : existing)
      std::cerr << "brenquil-book: " << MessageForTerminal(e)
                << ": exists; use --overwrite to replace it or --skip-existing to keep it\n";
    if (static_cast<int>(failures.size()) > passwordFailures || !existing.empty()) return kExitError;
    return opened.finish(passwordFailures > 0 ? kExitPassword : kExitOk);
  });
}

}  // namespace

int RunExtract(Args args) {
  const Command& self = FindCommand("extract");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password", "-o", "-d"}, {"--overwrite", "--skip-existing", "-q"}, p))
    return kExitUsage;
  if (p.positional.empty()) return UsageError(self, "give the archive");
  if (p.has("--overwrite") && p.has("--skip-existing"))
    return UsageError(self, "--overwrite and --skip-existing exclude each other");
  if (const auto output = p.value("-o")) {
    if (p.positional.size() != 2) return UsageError(self, "-o writes one member: give exactly one NAME");
    if (p.value("-d")) return UsageError(self, "-o and -d exclude each other");
    return extractOne(p, p.positional[1], *output);
  }
  return extractMany(p);
}

}  // namespace brenquil::tool
