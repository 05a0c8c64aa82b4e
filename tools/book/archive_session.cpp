#include "tools/book/archive_session.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "archive/arc_exception.h"
#include "archive/block_codec.h"
#include "archive/stream.h"

namespace brenquil::tool {

bool ParsedArgs::has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> ParsedArgs::value(const std::string& option) const {
  const auto it = values.find(option);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

bool ParseArgs(const Command& self, Args args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions, ParsedArgs& out) {
  auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (contains(valueOptions, a)) {
      if (i + 1 >= args.size()) {
        UsageError(self, a + " needs a value");
        return false;
      }
      out.values[a] = args[++i];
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

std::optional<std::string> PromptOnTerminal(const std::string& prompt) {
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  termios saved{};
  if (::tcgetattr(tty, &saved) != 0) {
    ::close(tty);
    return std::nullopt;
  }
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  quiet.c_lflag |= ICANON;
  ::tcsetattr(tty, TCSAFLUSH, &quiet);
  [[maybe_unused]] const auto w = ::write(tty, prompt.data(), prompt.size());
  std::string text;
  char c = 0;
  bool ok = false;
  while (::read(tty, &c, 1) == 1) {
    if (c == '\n' || c == '\r') {
      ok = true;
      break;
    }
    text += c;
  }
  ::tcsetattr(tty, TCSAFLUSH, &saved);
  [[maybe_unused]] const auto nl = ::write(tty, "\n", 1);
  ::close(tty);
  if (!ok) return std::nullopt;
  return text;
}

PasswordPolicy::PasswordPolicy(TArchiver& archiver) {
  archiver.OnPassword = [this](TBaseArchiver&, const std::string& name, std::string& password, bool& skip) {
    const auto typed = PromptOnTerminal("Password for \"" + name + "\": ");
    if (typed && !typed->empty()) {
      password = *typed;
      return;
    }
    refused_ = true;
    skip = true;
  };
}

FailurePolicy::FailurePolicy(TArchiver& archiver) {
  archiver.OnProcessFileFailure = [this](TBaseArchiver&, const std::string&, TArcProcessOperation, int, int,
                                         const std::string& message, FailureAnswer& action) {
    message_ = message;
    action = FailureAnswer::Abort;
  };
}

int RunGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const EArcException& e) {
    std::cerr << "brenquil-book: " << e.what() << '\n';
  } catch (const EStreamError& e) {
    std::cerr << "brenquil-book: " << e.what() << '\n';
  } catch (const EUnsupportedAlgorithm& e) {
    std::cerr << "brenquil-book: " << e.what() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "brenquil-book: " << e.what() << '\n';
  }
  return kExitError;
}

}  // namespace brenquil::tool
