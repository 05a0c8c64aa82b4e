// test ARCHIVE [--password PW]: extracts every member to nowhere.
#include <iostream>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

int RunTest(Args args) {
  const Command& self = FindCommand("test");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password"}, {}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  return RunGuarded([&] {
    TArchiver a;
    PasswordPolicy passwords(a);
    a.FileName = p.positional[0];
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    a.Password = ArchivePassword(a, p.value("--password").value_or(""));
    // A rebuilt directory reads, but members may be missing: never sound.
    const std::string notice = RebuiltDirectoryNotice(a, p.positional[0]);
    if (!notice.empty()) std::cout << MessageForTerminal(notice) << '\n';
    int failed = 0, refused = 0;
    for (int i = 0; i < a.Count(); ++i) {
      const TDirItem& item = a.Item(i);
      if (item.isFolder()) continue;
      const std::string name = MemberNameForTerminal(item);
      TNullStream sink;
      passwords.reset();
      try {
        a.ExtractItem(i, sink);
        if (passwords.refused()) {
          std::cout << name << ": wrong or missing password\n";
          ++refused;
        }
      } catch (const EArcException& e) {
        if (IsZipCryptoMember(item) && e.NativeError() == native::kMemberFailed) {
          std::cout << name << ": " << kZipCryptoFailure << '\n';
          ++refused;
          continue;
        }
        std::cout << name << ": " << MessageForTerminal(e.what()) << '\n';
        ++failed;
      }
    }
    if (failed || !notice.empty()) return kExitError;
    return refused ? kExitPassword : kExitOk;
  });
}

}  // namespace brenquil::tool
