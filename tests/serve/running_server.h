#pragma once

// A server started in this process on a free port of the loopback, over books opened as the
// tool opens them: the fixture of the server's tests.
#include <memory>
#include <string>
#include <vector>

#include "serve/server.h"

namespace brenquil::test {

class RunningServer {
 public:
  RunningServer(std::vector<std::string> paths, serve::SiteOptions siteOptions = {},
                serve::ServerOptions serverOptions = Quick());
  std::uint16_t port() const { return server_->port(); }
  serve::Library& library() { return library_; }
  serve::Sessions& sessions() { return sessions_; }
  void stop() { server_->stop(); }

  // Port 0, a short idle timeout and a short deadline for a request to arrive, so that a request
  // that never finishes ends within the test.
  static serve::ServerOptions Quick();

 private:
  serve::Library library_;
  serve::Sessions sessions_;
  serve::Site site_;
  std::unique_ptr<serve::Server> server_;
};

}  // namespace brenquil::test
