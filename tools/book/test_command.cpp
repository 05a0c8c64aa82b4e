// test ARCHIVE [--password PW] [-q]: extracts every member to nowhere.
#include <iostream>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"
#include "tools/book/progress.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

int RunTest(Args args) {
  const Command& self = FindCommand("test");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password"}, {"-q"}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  const bool quiet = p.has("-q");
  return RunOnArchive(p.positional[0], [&]() -> int {
    TArchiver a;
    PasswordPolicy passwords(a);
    // The report is on standard output, the rebuilt directory's warning with it.
    OpenedArchive opened;
    if (const int code = OpenForCommand(a, p.positional[0], static_cast<std::uint16_t>(fmOpenRead),
                                        p.value("--password"), BookAccess::kMembers, std::cout, false, opened))
      return opened.finish(code);
    std::uint64_t total = 0;
    for (int i = 0; i < a.Count(); ++i) total += a.Item(i).uncompressedSize();
    ProgressLine progress("testing", total, quiet);
    // Counts what the members give while they are read.
    class CountingSink : public TNullStream {
     public:
      explicit CountingSink(ProgressLine& line) : line_(line) {}
      std::size_t Write(const void*, std::size_t count) override {
        line_.add(count);
        return count;
      }

     private:
      ProgressLine& line_;
    };
    int failed = 0, refused = 0;
    for (int i = 0; i < a.Count(); ++i) {
      const TDirItem& item = a.Item(i);
      if (item.isFolder()) continue;
      const std::string name = MemberNameForTerminal(item);
      CountingSink sink(progress);
      passwords.reset();
      try {
        a.ExtractItem(i, sink);
        if (passwords.refused()) {
          progress.clear();  // a report starts on a clean line
          std::cout << name << ": wrong or missing password\n";
          ++refused;
        }
      } catch (const EArcException& e) {
        if (item.usesZipCrypto() && e.NativeError() == native::kMemberFailed) {
          progress.clear();
          std::cout << name << ": " << kZipCryptoFailure << '\n';
          ++refused;
          continue;
        }
        progress.clear();
        std::cout << name << ": " << MessageForTerminal(e.what()) << '\n';
        ++failed;
      }
    }
    progress.clear();
    if (failed) return kExitError;
    if (refused) return opened.finish(kExitPassword);
    // A rebuilt directory reads, but members may be missing: never sound.
    if (!opened.notice.empty()) return kExitError;
    if (!quiet) std::cout << a.Count() << (a.Count() == 1 ? " member OK\n" : " members OK\n");
    return kExitOk;
  });
}

}  // namespace brenquil::tool
