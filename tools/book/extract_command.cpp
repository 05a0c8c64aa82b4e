// extract ARCHIVE MEMBER [-o FILE] [--password PW]
#include <unistd.h>

#include <iostream>
#include <memory>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"

namespace brenquil::tool {

namespace {

// Members up to this size reach standard output only once their CRC has been verified, so a
// wrong password or a damaged member never leaves garbage in a pipe; larger ones stream.
constexpr std::uint64_t kMostHeldInMemory = 64u << 20;

}  // namespace

int RunExtract(Args args) {
  const Command& self = FindCommand("extract");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password", "-o"}, {}, p)) return kExitUsage;
  if (p.positional.size() != 2) return UsageError(self);
  const std::string& member = p.positional[1];
  const auto output = p.value("-o");
  bool created = false;
  const int code = RunGuarded([&] {
    TArchiver a;
    PasswordPolicy passwords(a);
    a.FileName = p.positional[0];
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    a.Password = ArchivePassword(a, p.value("--password").value_or(""));
    const int index = FindMember(a, member);
    if (index < 0) throw MakeArcException(a.Name, native::kMemberNotFound, {member});
    const TDirItem& item = a.Item(index);
    std::unique_ptr<TStream> out;
    if (output) {
      out = std::make_unique<TFileStream>(*output, fmCreate);
      created = true;
    } else {
      out = std::make_unique<TFileStream>(::dup(STDOUT_FILENO), "standard output");
    }
    const bool held = !output && item.uncompressedSize() <= kMostHeldInMemory;
    TMemoryStream memory;
    try {
      a.ExtractItem(index, held ? memory : *out);
    } catch (const EArcException& e) {
      if (!IsZipCryptoMember(item) || e.NativeError() != native::kMemberFailed) throw;
      std::cerr << "brenquil-book: " << member << ": " << kZipCryptoFailure << '\n';
      return kExitPassword;
    }
    if (passwords.refused()) {
      std::cerr << "brenquil-book: wrong or missing password for \"" << member << "\"\n";
      return kExitPassword;
    }
    if (held) out->WriteBuffer(memory.DataString().data(), memory.DataString().size());
    return kExitOk;
  });
  if (code != kExitOk && created) ::unlink(output->c_str());
  return code;
}

}  // namespace brenquil::tool
