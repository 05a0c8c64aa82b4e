// test ARCHIVE [--password PW]: extracts every member to nowhere.
#include <iostream>

#include "archive/arc_exception.h"
#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"

namespace brenquil::tool {
namespace {

// Swallows bytes.
class NullStream : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override { return count; }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
  std::int64_t Size() override { return 0; }
  void SetSize(std::int64_t) override {}
};

}  // namespace

int RunTest(Args args) {
  const Command& self = FindCommand("test");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--password"}, {}, p)) return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  return RunGuarded([&] {
    TArchiver a;
    PasswordPolicy passwords(a);
    a.FileName = p.positional[0];
    a.Password = p.value("--password").value_or("");
    a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    int failed = 0, refused = 0;
    for (int i = 0; i < a.Count(); ++i) {
      const std::string name = a.Item(i).Name;
      if (a.Item(i).isFolder()) continue;
      NullStream sink;
      passwords.reset();
      try {
        a.ExtractItem(i, sink);
        if (passwords.refused()) {
          std::cout << name << ": wrong or missing password\n";
          ++refused;
        }
      } catch (const EArcException& e) {
        std::cout << name << ": " << e.what() << '\n';
        ++failed;
      }
    }
    if (failed) return kExitError;
    return refused ? kExitPassword : kExitOk;
  });
}

}  // namespace brenquil::tool
