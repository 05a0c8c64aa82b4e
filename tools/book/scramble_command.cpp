/*
 * Runs the scramble and unscramble commands through one function, which takes exactly two
 * arguments, parses the first as an integer mode and prints TextScrambler's result for the second
 * in the chosen direction.
 */
#include <charconv>
#include <iostream>

#include "book/core/text_scrambler.h"
#include "tools/book/command.h"

namespace brenquil::tool {
namespace {

int run(Args args, bool encode) {
  const Command& self = FindCommand(encode ? "scramble" : "unscramble");
  if (args.size() != 2) return UsageError(self);
  int mode = 0;
  const std::string& m = args[0];
  const auto [ptr, ec] = std::from_chars(m.data(), m.data() + m.size(), mode);
  // Requiring ptr to reach the end refuses trailing text such as "3x", which from_chars alone
  // would read as 3.
  if (m.empty() || ec != std::errc() || ptr != m.data() + m.size()) return UsageError(self, "MODE must be an integer");
  try {
    std::cout << TextScrambler(args[1], mode, encode) << '\n';
    return kExitOk;
  } catch (const Error& e) {
    std::cerr << "brenquil-book: " << e.what() << '\n';
    return kExitError;
  }
}

}  // namespace

int RunScramble(Args args) { return run(args, true); }
int RunUnscramble(Args args) { return run(args, false); }

}  // namespace brenquil::tool
