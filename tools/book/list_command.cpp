// list ARCHIVE [--password PW] [--tsv]
#include <cstdio>
#include <iostream>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

int RunList(Args args) {
  const Command& self = FindCommand("list");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password"}, {"--tsv"}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  return RunGuarded([&] {
    TArchiver a;
    a.FileName = p.positional[0];
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    a.Password = ArchivePassword(a, p.value("--password").value_or(""));
    // On stderr, so that the listing itself stays parseable.
    if (const std::string notice = RebuiltDirectoryNotice(a, p.positional[0]); !notice.empty())
      std::cerr << "brenquil-book: " << MessageForTerminal(notice) << '\n';
    const bool tsv = p.has("--tsv");
    if (!tsv) std::printf("%12s %12s %-8s %s %6s %8s  %s\n", "Size", "Packed", "CRC-32", "E", "Method", "Attr", "Name");
    for (int i = 0; i < a.Count(); ++i) {
      const TDirItem& item = a.Item(i);
      const auto size = static_cast<unsigned long long>(item.uncompressedSize());
      const auto packed = static_cast<unsigned long long>(item.compressedSize());
      const char enc = item.isEncrypted() ? 'E' : '-';
      const std::string name = MemberNameForTerminal(item);
      if (tsv) {
        std::printf("%s\t%llu\t%llu\t%08x\t%c\t%u\t%x\n", name.c_str(), size, packed, item.header.crc32, enc,
                    item.header.method, item.header.externalAttributes);
      } else {
        std::printf("%12llu %12llu %08x %c %6u %8x  %s\n", size, packed, item.header.crc32, enc, item.header.method,
                    item.header.externalAttributes, name.c_str());
      }
    }
    return kExitOk;
  });
}

}  // namespace brenquil::tool
