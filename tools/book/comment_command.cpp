// comment ARCHIVE: the archive comment's raw bytes, ended by a line break so the shell's prompt
// starts on a line of its own.
#include <iostream>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tools/book/archive_session.h"

namespace brenquil::tool {

int RunComment(Args args) {
  const Command& self = FindCommand("comment");
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return UsageError(self);
  return RunOnArchive(args[0], [&]() -> int {
    TArchiver a;
    OpenedArchive opened;
    if (const int code = OpenForCommand(a, args[0], static_cast<std::uint16_t>(fmOpenRead), std::nullopt,
                                        BookAccess::kDirectory, std::cerr, true, opened))
      return code;
    const std::string comment = a.GetFileComment();
    std::cout.write(comment.data(), static_cast<std::streamsize>(comment.size()));
    if (!comment.empty() && comment.back() != '\n') std::cout << '\n';
    return opened.finish(kExitOk);
  });
}

}  // namespace brenquil::tool
