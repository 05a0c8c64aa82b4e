// serve BOOK|FOLDER ... [--address A] [--port N] [--threads N] [--no-locked]: the books in a
// browser. The server lives in serve/; this file opens books for it as the tool opens them and
// runs it until Ctrl+C or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <iostream>

#include "base/text_util.h"
#include "serve/server.h"
#include "tools/book/archive_session.h"
#include "tools/book/served_book.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {
int RunServe(Args args) {
  const Command& self = FindCommand("serve");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--address", "--port", "--threads"}, {"--no-locked"}, p)) return kExitUsage;
  if (p.positional.empty()) return UsageError(self, "name at least one book or folder");
  serve::ServerOptions options;
  if (const auto address = p.value("--address")) options.address = *address;
  if (const auto text = p.value("--port")) {
    const auto port = ParseInt(*text, false);
    if (!port || *port < 0 || *port > 65535) return UsageError(self, "--port needs a number from 0 to 65535");
    options.port = static_cast<std::uint16_t>(*port);
  }
  if (const auto text = p.value("--threads")) {
    const auto threads = ParseInt(*text, false);
    if (!threads || *threads < 1 || *threads > 64) return UsageError(self, "--threads needs a number from 1 to 64");
    options.threads = static_cast<unsigned>(*threads);
  }
  return RunGuarded([&]() -> int {
    for (const std::string& path : p.positional) {
      std::error_code ec;
      if (std::filesystem::is_directory(path, ec)) continue;
      try {
        OpenServedBook(path);  // a book named one by one must open: its errors end the command here
      } catch (const std::exception& e) {
        std::cerr << "brenquil-book: " << MessageForTerminal(AboutArchive(path, e.what())) << '\n';
        return kExitError;
      }
    }
    // The signals are waited for below; every thread the server starts inherits them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    serve::Library library(p.positional, &OpenServedBook);
    serve::Sessions sessions;
    serve::Site site(library, sessions,
                     serve::SiteOptions{.noLocked = p.has("--no-locked"), .hosts = serve::HostsFor(options.address)});
    serve::FitConnectionsToDescriptors(options);
    serve::Server server(site, options);
    const bool v6 = options.address.find(':') != std::string::npos;
    std::cout << "serving " << library.ids().size() << " book(s) on http://"
              << (v6 ? "[" + options.address + "]" : options.address) << ':' << server.port()
              << "/  (Ctrl+C stops)" << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    std::cout << "stopped" << std::endl;
    return kExitOk;
  });
}

}  // namespace brenquil::tool
