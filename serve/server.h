#pragma once

// The HTTP server: libmicrohttpd's parser, its thread pool over epoll and its limits, with the
// site's answers behind it. Everything a client can make the server hold is bounded: the
// connections (all and per address), the memory of a request's line and headers, the time a
// request may take to arrive, the size of a POST body and the length of a query.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "serve/site.h"

struct MHD_Daemon;

namespace brenquil::serve {

class ArrivalDeadlines;

struct ServerOptions {
  std::string address = "127.0.0.1";  // IPv4 or IPv6, numeric
  std::uint16_t port = 8080;          // 0: any free port (see Server::port)
  unsigned threads = 0;               // 0: one per processor, at most 16
  std::chrono::seconds timeout{15};   // a connection idle this long is closed
  // A request's line, headers and body must have arrived this long after the connection opened
  // or the previous answer on it was sent, or the connection is closed.
  std::chrono::milliseconds requestDeadline = std::chrono::seconds(30);
  unsigned connections = 2048;         // each holds a descriptor: see FitConnectionsToDescriptors
  unsigned connectionsPerAddress = 64;
  std::size_t requestMemory = 32 * 1024;  // request line and headers
  std::size_t bodyLimit = 8 * 1024;       // POST forms
  std::size_t queryLimit = 2048;          // the query's names and values together
};

// Raises the process's soft limit of open descriptors towards its hard limit so that
// `options.connections` can be held, and lowers `options.connections` to what the hard limit
// leaves room for (with some spare for books, listening sockets and the epoll set).
void FitConnectionsToDescriptors(ServerOptions& options);

class Server {
 public:
  // Starts serving `site`; throws std::runtime_error when the address is not a numeric one or
  // the server cannot listen there.
  Server(Site& site, const ServerOptions& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The port it listens on: the one asked for, or the one the system chose for 0.
  std::uint16_t port() const { return port_; }
  // Stops listening, ends every connection and joins every thread. Called by the destructor.
  void stop();

  Site& site() { return site_; }
  const ServerOptions& options() const { return options_; }

 private:
  Site& site_;
  ServerOptions options_;
  std::unique_ptr<ArrivalDeadlines> deadlines_;  // outlives the daemon, whose callbacks use it
  MHD_Daemon* daemon_ = nullptr;
  std::uint16_t port_ = 0;
};

}  // namespace brenquil::serve
