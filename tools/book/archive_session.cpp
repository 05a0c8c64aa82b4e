/*
 * Shared plumbing for the book tool's commands. It parses arguments into flags, values and
 * positionals, prompts on the terminal with echo off, and installs archiver callbacks that prompt
 * for passwords or record failures. It finds members by a name typed in either encoding, and opens
 * archives with book header and book password checks. RunOnArchive and RunGuarded wrap a command
 * body and turn any std::exception into one line on stderr and kExitError. A command parses its
 * arguments, then calls OpenForCommand inside RunOnArchive before it touches any member.
 */
#include "tools/book/archive_session.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "archive/arc_exception.h"
#include "archive/stream.h"
#include "archive/unique_fd.h"
#include "base/code_page.h"
#include "book/core/toc.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

bool ParsedArgs::has(const std::string& flag) const {
  // A flag given twice is stored twice, and has still answers true.
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Gives the last value given, because ParseArgs overwrites earlier ones.
std::optional<std::string> ParsedArgs::value(const std::string& option) const {
  const auto it = values.find(option);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

// Every value given for the option, repeats included, where `values` keeps only the last.
std::vector<std::string> ParsedArgs::all(const std::string& option) const {
  std::vector<std::string> out;
  const auto [from, to] = every.equal_range(option);
  for (auto it = from; it != to; ++it) out.push_back(it->second);
  return out;
}

// Each token is tried as a value option, then as a flag. Any other token longer than one character
// that starts with '-' is an error, so a lone "-" is positional. For example,
// {"--mode","5","a.zip","-"} gives values["--mode"]="5" and positionals {"a.zip","-"}. On failure
// the usage message is already printed. The number of positionals is not checked here.
bool ParseArgs(const Command& self, Args args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions, ParsedArgs& out) {
  auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (contains(valueOptions, a)) {
      // A value option given as the last token has nothing to take.
      if (i + 1 >= args.size()) {
        UsageError(self, a + " needs a value");
        return false;
      }
      out.values[a] = args[++i];
      out.every.emplace(a, args[i]);
    } else if (contains(flagOptions, a)) {
      out.flags.push_back(a);
    } else if (a.size() > 1 && a[0] == '-') {
      UsageError(self, "unknown option " + a);
      return false;
    } else {
      out.positional.push_back(a);
    }
  }
  return true;
}

// Reads one line from /dev/tty with echo off. Gives nullopt when stdin is not a terminal, when the
// terminal cannot be opened, or when input ends before a newline.
std::optional<std::string> PromptOnTerminal(const std::string& prompt) {
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  const UniqueFd terminal(::open("/dev/tty", O_RDWR | O_CLOEXEC));
  const int tty = terminal.get();
  termios saved{};
  if (!terminal.valid() || ::tcgetattr(tty, &saved) != 0) return std::nullopt;
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  // ICANON makes reads return whole lines, so the user can edit before pressing Enter.
  quiet.c_lflag |= ICANON;
  ::tcsetattr(tty, TCSAFLUSH, &quiet);
  [[maybe_unused]] const auto w = ::write(tty, prompt.data(), prompt.size());
  std::string text;
  char c = 0;
  bool ok = false;
  // The loop reads a byte at a time and stops at '\n' or '\r'. End of input or an error leaves ok
  // false.
  while (::read(tty, &c, 1) == 1) {
    if (c == '\n' || c == '\r') {
      ok = true;
      break;
    }
    text += c;
  }
  ::tcsetattr(tty, TCSAFLUSH, &saved);
  [[maybe_unused]] const auto nl = ::write(tty, "\n", 1);
  if (!ok) return std::nullopt;
  return text;
}

std::string ArchivePassword(const TBaseArchiver& archiver, const std::string& typed) {
  // ZIP-family archives take the typed text unchanged; other archives take NameFromTerminal's
  // conversion, or the typed bytes if it gives none.
  if (archiver.IsZipFamily()) return typed;
  return NameFromTerminal(typed).value_or(typed);
}

PasswordPolicy::PasswordPolicy(TArchiver& archiver) {
  // The lambda captures `this`, so the policy must outlive the archiver's use of it. An empty
  // answer or no terminal marks the policy refused and skips the member.
  archiver.OnPassword = [this](TBaseArchiver& a, const std::string& name, std::string& password, bool& skip) {
    const auto typed = PromptOnTerminal("Password for \"" + MessageForTerminal(name) + "\": ");
    if (typed && !typed->empty()) {
      password = ArchivePassword(a, *typed);
      return;
    }
    refused_ = true;
    skip = true;
  };
}

FailurePolicy::FailurePolicy(TArchiver& archiver) {
  // Keeps the latest message and always answers Abort.
  archiver.OnProcessFileFailure = [this](TBaseArchiver&, const std::string&, TArcProcessOperation, int, int,
                                         const std::string& message, FailureAnswer& action) {
    message_ = message;
    action = FailureAnswer::Abort;
  };
}

namespace {

// The members that `typed` finds: the first only, or with `every` all of them; unordered.
std::vector<int> findMembers(TBaseArchiver& archiver, const std::string& typed, bool every) {
  const auto ansi = NameFromTerminal(typed);
  std::vector<int> found;
  // The hits among the members whose names are in the encoding of `mask`.
  auto scan = [&](const std::string& mask, auto accepts) {
    TArcArchiveItem item;
    for (bool hit = archiver.FindFirst(mask, item); hit; hit = archiver.FindNext(item)) {
      if (!accepts(archiver.Item(item.Index))) continue;
      found.push_back(item.Index);
      // Without `every`, each scan stops at its first hit. The two scans below can then yield two
      // indexes, which is why FindMember takes the smallest.
      if (!every) return;
    }
  };
  const auto utf8 = [](const TDirItem& item) { return item.hasUtf8Name(); };
  // When conversion leaves the bytes unchanged, a single scan covers both encodings; two scans
  // would count each member twice.
  if (ansi && *ansi == typed) {
    scan(typed, [](const TDirItem&) { return true; });  // the same bytes in both encodings
    return found;
  }
  // Members with legacy names are matched by the converted name, and UTF-8 names by the typed
  // bytes.
  if (ansi) scan(*ansi, [&](const TDirItem& item) { return !utf8(item); });
  scan(typed, utf8);
  return found;
}

}  // namespace

int FindMember(TBaseArchiver& archiver, const std::string& typed) {
  const std::vector<int> found = findMembers(archiver, typed, false);
  // Smallest index among the hits, or -1 when nothing matches.
  return found.empty() ? -1 : *std::min_element(found.begin(), found.end());
}

int CountMembers(TBaseArchiver& archiver, const std::string& typed) {
  return static_cast<int>(findMembers(archiver, typed, true).size());
}

std::string RebuiltDirectoryNotice(const TArchiver& archiver, const std::string& path) {
  // Empty unless the archiver rebuilt its directory. With n=1 the notice reads "from 1 local
  // header".
  if (!archiver.DirectoryRebuilt()) return {};
  const int n = archiver.Count();
  return path + ": the directory was missing and was rebuilt from " + std::to_string(n) +
         (n == 1 ? " local header" : " local headers") + "; the archive is damaged or truncated";
}

std::optional<BookHeader> BookHeaderOf(const TBaseArchiver& archiver) {
  const std::string comment = archiver.GetFileComment();
  if (comment.empty()) return std::nullopt;
  try {
    BookHeader header = ParseBookHeader(comment);
    // Only a comment that parses and carries marker 'A' makes a book; parse errors and other
    // markers mean a plain archive.
    if (header.marker == 'A') return header;
  } catch (const std::exception&) {
    // Another comment: a plain archive.
  }
  return std::nullopt;
}

bool BookPasswordMatches(const std::string& ansi, const std::vector<std::string>& given) {
  // An empty stored password accepts anything. The stored value is ANSI and is converted to UTF-8
  // to compare with typed text, falling back to its raw bytes.
  if (ansi.empty()) return true;
  const std::string typed = AnsiToUtf8(ansi).value_or(ansi);
  return std::find(given.begin(), given.end(), typed) != given.end();
}

int OpenForCommand(TArchiver& archiver, const std::string& path, std::uint16_t mode,
                   const std::optional<std::string>& typed, BookAccess access, std::ostream& notices,
                   bool prefixed, OpenedArchive& opened) {
  // The archive is opened first, then a rebuilt directory is reported, then the book header
  // decides the password. A plain archive takes the typed password, or an empty one; a book takes
  // the header's archive password and ignores the typed one.
  archiver.FileName = path;
  archiver.OpenArchive(mode);
  opened.notice = RebuiltDirectoryNotice(archiver, path);
  if (!opened.notice.empty()) notices << (prefixed ? "brenquil-book: " : "") << MessageForTerminal(opened.notice) << '\n';
  const std::optional<BookHeader> header = BookHeaderOf(archiver);
  if (!header) {
    archiver.Password = ArchivePassword(archiver, typed.value_or(""));
    return kExitOk;
  }
  archiver.Password = header->archivePassword;
  if (access == BookAccess::kDirectory) return kExitOk;
  // The book password is line 0 of the outline; a book without one (or without an outline to
  // hold it) opens as the reader opens it, without a question.
  std::string outline;
  // With no outline member the empty string parses to an empty password, so the book opens without
  // a question.
  if (archiver.HasMember("[st].txt")) archiver.ExtractToString("[st].txt", outline);
  const std::string password = ParseStTxt(outline, 1).bookPassword();
  if (password.empty()) return kExitOk;
  std::optional<std::string> given = typed;
  // The prompt is used only without --password. A stdin that is not a terminal leaves `given`
  // empty, and the message below asks for --password.
  if (!given) given = PromptOnTerminal("Book password for \"" + MessageForTerminal(path) + "\": ");
  if (given && BookPasswordMatches(password, {*given})) return kExitOk;
  std::cerr << "brenquil-book: " << MessageForTerminal(path) << ": "
            << (given ? "wrong book password" : "the book has a password; give it with --password") << '\n';
  return kExitPassword;
}

namespace {

// "No such file or directory" -> "no such file": how the shell's own tools say it.
std::string ReasonForTerminal(const std::string& reason) {
  if (reason == "No such file or directory") return "no such file";
  std::string shown = MessageForTerminal(reason);
  // Lowercases a leading capital unless the second character is also a capital: "Permission
  // denied" becomes "permission denied", while "IO error" stays as it is.
  if (!shown.empty() && shown[0] >= 'A' && shown[0] <= 'Z' && (shown.size() < 2 || shown[1] < 'A' || shown[1] > 'Z'))
    shown[0] = static_cast<char>(shown[0] - 'A' + 'a');
  return shown;
}

// A file that cannot be opened, said as other tools say it: "cannot open PATH: no such file",
// instead of the archive layer's message with its native code. Empty for any other error.
std::string CannotOpenMessage(const std::exception& e, const std::string& path) {
  // RunGuarded passes an empty path, so the file-not-found wording is used only under
  // RunOnArchive.
  if (const auto* arc = dynamic_cast<const EArcException*>(&e);
      arc && arc->NativeError() == native::kArchiveFileNotFound && !path.empty())
    return "cannot open " + MessageForTerminal(path) + ": no such file";
  if (const auto* open = dynamic_cast<const EFOpenError*>(&e))
    return "cannot open " + MessageForTerminal(open->FileName()) + ": " + ReasonForTerminal(open->Reason());
  return {};
}

}  // namespace

int RunGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    // Archive, stream and algorithm errors alike: the message, readable on the terminal.
    const std::string cannotOpen = CannotOpenMessage(e, {});
    std::cerr << "brenquil-book: " << (cannotOpen.empty() ? MessageForTerminal(e.what()) : cannotOpen) << '\n';
  }
  return kExitError;
}

// Adds the path in front only when the message lacks it: "bad header" on a.zip becomes "a.zip: bad
// header".
std::string AboutArchive(const std::string& path, const std::string& message) {
  const std::string shown = MessageForTerminal(message);
  if (shown.find(path) != std::string::npos) return shown;
  return MessageForTerminal(path) + ": " + shown;
}

int RunOnArchive(const std::string& path, const std::function<int()>& body) {
  std::error_code ec;
  // The error code is ignored. A missing path is not a directory, so it reaches the body and fails
  // there as "cannot open".
  if (std::filesystem::is_directory(path, ec)) {
    std::cerr << "brenquil-book: " << MessageForTerminal(path) << ": is a folder, not an archive\n";
    return kExitError;
  }
  try {
    return body();
  } catch (const std::exception& e) {
    const std::string cannotOpen = CannotOpenMessage(e, path);
    std::cerr << "brenquil-book: " << (cannotOpen.empty() ? AboutArchive(path, e.what()) : cannotOpen) << '\n';
  }
  return kExitError;
}

}  // namespace brenquil::tool
