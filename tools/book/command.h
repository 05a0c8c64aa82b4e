#pragma once

#include <span>
#include <string>

namespace brenquil::tool {

enum ExitCode : int {
  kExitOk = 0,
  kExitError = 1,     // the operation failed; the reason is on stderr
  kExitNoHits = 1,    // search: nothing matched (nothing on stderr)
  kExitUsage = 2,     // bad arguments
  kExitPassword = 3,  // a password was wrong or missing
};

using Args = std::span<const std::string>;

// One option of a command as its --help shows it.
struct OptionHelp {
  const char* flag;  // "-d DIR", "--password PW"
  const char* text;
};

struct Command {
  const char* name;
  const char* usage;    // arguments after the command name
  const char* summary;  // one line for --help
  int (*run)(Args args);
  std::span<const OptionHelp> options = {};
  const char* details = "";  // paragraphs for COMMAND --help, each line ending in "\n"
};

// Every subcommand; main.cpp dispatches over it and prints it for --help.
std::span<const Command> AllCommands();

// Prints "usage: brenquil-book <name> <usage>" to stderr and returns kExitUsage.
int UsageError(const Command& command, const std::string& problem = {});
const Command& FindCommand(const char* name);

}  // namespace brenquil::tool
