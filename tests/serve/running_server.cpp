#include "tests/serve/running_server.h"

#include "tools/book/command.h"
#include "tools/book/served_book.h"

namespace brenquil::tool {
// archive_session.cpp parses options too and reports a bad one through the tool's main, which
// these tests do not link; nothing here parses options.
int UsageError(const Command&, const std::string&) { return kExitUsage; }
}  // namespace brenquil::tool

namespace brenquil::test {
serve::ServerOptions RunningServer::Quick() {
  serve::ServerOptions options;
  options.port = 0;
  options.threads = 2;
  options.timeout = std::chrono::seconds(1);
  options.requestDeadline = std::chrono::seconds(2);
  return options;
}

RunningServer::RunningServer(std::vector<std::string> paths, serve::SiteOptions siteOptions,
                             serve::ServerOptions serverOptions)
    : library_(std::move(paths), &tool::OpenServedBook),
      site_(library_, sessions_, siteOptions),
      server_(std::make_unique<serve::Server>(site_, serverOptions)) {}

}  // namespace brenquil::test
