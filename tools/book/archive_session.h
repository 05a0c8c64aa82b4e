#pragma once

// What the archive subcommands share: option parsing, opening an archive for reading with
// the password rules of the tool, and reporting errors with the exit codes.
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "book/core/book_header.h"
#include "tools/book/command.h"

namespace brenquil::tool {

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // --password, -o, --mode, ...: the last one given
  std::multimap<std::string, std::string> every;  // every value of an option given more than once
  std::vector<std::string> flags;             // --tsv
  bool has(const std::string& flag) const;
  std::optional<std::string> value(const std::string& option) const;
  std::vector<std::string> all(const std::string& option) const;  // in the order given
};

// Splits args into positionals, options that take a value and plain flags. Returns false
// (after printing the problem) on an unknown option or a missing value.
bool ParseArgs(const Command& self, Args args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions, ParsedArgs& out);

// A password typed on the terminal (UTF-8) in the bytes the open archive compares: the ANSI
// code page for our own archives, whose passwords the reader and the book builder store so;
// as typed for the ZIP family, whose makers take the terminal's bytes. Text the code page
// cannot hold stays as typed (and so fails the check as a wrong password).
std::string ArchivePassword(const TBaseArchiver& archiver, const std::string& typed);

// The tool's password handling on an archiver: with a terminal on stdin a masked prompt
// (nothing echoed); without one, a failing check gives up and is remembered.
class PasswordPolicy {
 public:
  explicit PasswordPolicy(TArchiver& archiver);
  bool refused() const { return refused_; }
  void reset() { refused_ = false; }

 private:
  bool refused_ = false;
};

// The per-member failure of a commit: remembered and answered with Abort.
class FailurePolicy {
 public:
  explicit FailurePolicy(TArchiver& archiver);
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Directory index of the first member that a name or mask typed on the terminal finds, or -1.
// Names flagged as UTF-8 are matched against the typed text, the others against its ANSI form.
int FindMember(TBaseArchiver& archiver, const std::string& typed);
// How many members that name or mask finds.
int CountMembers(TBaseArchiver& archiver, const std::string& typed);

// A member of the ZIP family enciphered with the traditional ZIP cipher. Its password check is
// one byte, which a wrong password passes one time in 256; only the CRC tells then.
bool IsZipCryptoMember(const TDirItem& item);
inline constexpr char kZipCryptoFailure[] = "wrong password or damaged member";

// The warning for an archive whose directory had to be rebuilt; empty when it did not.
std::string RebuiltDirectoryNotice(const TArchiver& archiver, const std::string& path);

// The book header of an open archive when the archive is a book: its comment unscrambles to a
// header whose marker is "A". Every command asks this, so that all of them agree on what a book is.
std::optional<BookHeader> BookHeaderOf(const TBaseArchiver& archiver);

// True when the book password `ansi` (line 0 of "[st].txt"; empty: none) is one of `given`
// (UTF-8, typed on the command line).
bool BookPasswordMatches(const std::string& ansi, const std::vector<std::string>& given);

// What a command learnt when it opened its archive.
struct OpenedArchive {
  std::string notice;  // the rebuilt directory's warning; empty when the directory is sound
  // The exit code of a command that ended with `code`: what it read from a rebuilt directory
  // may lack members, so it is never a success.
  int finish(int code) const { return notice.empty() ? code : kExitError; }
};

// Which commands need a book's password: those that read or write its members' data.
enum class BookAccess { kDirectory, kMembers };

// Opens the archive at `path` in `mode` as every archive command does. A book gets the archive
// password of its header, as the reader reads it, and `typed` is then the book password: with
// `access` kMembers and a book that has one, it must match (without `typed`, it is asked on the
// terminal); otherwise `typed` is the archive password. A rebuilt directory is reported on
// `notices` ("brenquil-book: " in front when `prefixed`). Returns kExitPassword, with the reason
// on stderr, when the book password is missing or wrong; kExitOk otherwise. Throws the
// archive's errors.
int OpenForCommand(TArchiver& archiver, const std::string& path, std::uint16_t mode,
                   const std::optional<std::string>& typed, BookAccess access, std::ostream& notices,
                   bool prefixed, OpenedArchive& opened);

// Runs `body`, mapping archive and stream exceptions to exit code 1 with the message on stderr.
int RunGuarded(const std::function<int()>& body);

// RunGuarded for a command on the archive at `path`: a folder is refused as one, and a message
// that does not name the archive gets its path in front.
int RunOnArchive(const std::string& path, const std::function<int()>& body);

// "PATH: MESSAGE" unless MESSAGE names PATH already; for the terminal.
std::string AboutArchive(const std::string& path, const std::string& message);

// Reads a password from the terminal without echo; nullopt when there is no terminal.
std::optional<std::string> PromptOnTerminal(const std::string& prompt);

}  // namespace brenquil::tool
