#include "serve/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "serve/http_text.h"

namespace brenquil::serve {

// libmicrohttpd's timeout closes a connection that is idle; a client that sends a byte now and
// then never is, and would hold its connection for as long as the request's memory lasts. So
// each request must have arrived whole by a deadline, counted from the connection's opening or
// from the previous answer on it (keep-alive), and one thread shuts down the sockets of late
// ones; the daemon then closes them as it closes any connection whose peer went away.
//
// Only the arrival is timed. An answer being sent to a slow reader holds no thread (the workers
// wait on epoll), the idle timeout closes a reader that stops reading, and the connection limits
// cap how many one address and all together can hold; a total time would cut honest downloads
// of large books over slow links.
class ArrivalDeadlines {
 public:
  explicit ArrivalDeadlines(std::chrono::milliseconds limit)
      : limit_(limit),
        granularity_(std::clamp<Clock::duration>(limit / 20, std::chrono::milliseconds(1), std::chrono::seconds(1))),
        reaper_([this] { reap(); }) {}
  ~ArrivalDeadlines() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    reaper_.join();
    for (Watched* watched : watched_) delete watched;
  }
  ArrivalDeadlines(const ArrivalDeadlines&) = delete;
  ArrivalDeadlines& operator=(const ArrivalDeadlines&) = delete;

  // The daemon's notifications of a connection, in the thread that serves it. The daemon closes
  // the descriptor only after `closed`, so a watched descriptor is never another's.
  void opened(MHD_Connection* connection, void** socketContext) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info) return;
    try {
      auto watched = std::make_unique<Watched>(info->connect_fd, Clock::now() + limit_);
      std::lock_guard lock(mutex_);
      watched_.insert(watched.get());
      *socketContext = watched.release();
    } catch (...) {  // out of memory: a connection that cannot be watched is not kept
      ::shutdown(info->connect_fd, SHUT_RDWR);
    }
  }
  void closed(void** socketContext) {
    auto* watched = static_cast<Watched*>(*socketContext);
    if (!watched) return;
    {
      std::lock_guard lock(mutex_);
      watched_.erase(watched);
    }
    delete watched;
    *socketContext = nullptr;
  }
  // The request is in: the time taken to answer it is the server's.
  static void arrived(MHD_Connection* connection) {
    if (Watched* watched = of(connection)) watched->due = kNotDue;
  }
  // The answer is sent: the next request on the connection is due from now.
  void answered(MHD_Connection* connection) const {
    if (Watched* watched = of(connection)) watched->due = ticks(Clock::now() + limit_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::rep kNotDue = std::numeric_limits<Clock::rep>::max();

  // Read and written by the thread serving the connection and by the reaper; destroyed only
  // under the mutex, after the daemon's last notification.
  struct Watched {
    Watched(int descriptor, Clock::time_point first) : fd(descriptor), due(ticks(first)) {}
    const int fd;
    std::atomic<Clock::rep> due;
  };

  static Clock::rep ticks(Clock::time_point at) { return at.time_since_epoch().count(); }
  static Watched* of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Watched*>(info->socket_context) : nullptr;
  }

  // Wakes at the earliest deadline (a new one is never earlier than now + limit), no more often
  // than the granularity.
  void reap() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const Clock::time_point now = Clock::now();
      Clock::time_point next = now + limit_;
      for (Watched* watched : watched_) {
        Clock::rep due = watched->due.load();
        if (due == kNotDue) continue;
        // A request that arrives meanwhile clears `due` first and keeps its connection.
        if (due <= ticks(now)) {
          if (watched->due.compare_exchange_strong(due, kNotDue)) ::shutdown(watched->fd, SHUT_RDWR);
        } else {
          next = std::min(next, Clock::time_point(Clock::duration(due)));
        }
      }
      wake_.wait_until(lock, std::max(next, now + granularity_));
    }
  }

  const Clock::duration limit_, granularity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::unordered_set<Watched*> watched_;
  std::thread reaper_;  // last: it starts once the rest is made
};

namespace {

// What one request gathered between the calls of the access handler.
struct Pending {
  std::string body;
  bool tooLarge = false;
};

// Paths and query values reach the handler as they came: the site decodes each segment once,
// after splitting, so that an escaped '/' or ".." never turns into structure.
size_t keepEscapes(void*, MHD_Connection*, char* s) { return std::strlen(s); }

struct QueryWalk {
  std::map<std::string, std::string> fields;
  std::size_t bytes = 0, limit = 0;
  bool bad = false, tooLong = false;
};

MHD_Result collectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& walk = *static_cast<QueryWalk*>(cls);
  const std::string_view k(key ? key : ""), v(value ? value : "");
  walk.bytes += k.size() + v.size() + 2;
  if (walk.bytes > walk.limit) {
    walk.tooLong = true;
    return MHD_NO;
  }
  auto name = PercentDecode(k, true), text = PercentDecode(v, true);
  if (!name || !text) {
    walk.bad = true;
    return MHD_NO;
  }
  walk.fields[std::move(*name)] = std::move(*text);
  return MHD_YES;
}

std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

std::string clientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (info->client_addr->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
  else if (info->client_addr->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
  return text;
}

MHD_Result send(MHD_Connection* connection, Response& answer) {
  MHD_Response* response;
  if (answer.file.fd() >= 0) {
    const std::uint64_t size = answer.file.size(), offset = answer.file.offset();
    const int fd = answer.file.release();
    response = MHD_create_response_from_fd_at_offset64(size, fd, offset);
    if (!response) ::close(fd);
  } else {
    response = MHD_create_response_from_buffer(answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
  }
  if (!response) return MHD_NO;
  if (answer.status != 304 && answer.status != 303 && !(answer.status == 416))
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result sendError(MHD_Connection* connection, const Request& request, int status) {
  Response answer = ErrorPage(status);
  Finish(request, answer);
  return send(connection, answer);
}

MHD_Result answer(Server& server, MHD_Connection* connection, const char* url, const char* method,
                  const char* upload, size_t* uploadSize, void** requestState) {
  auto* pending = static_cast<Pending*>(*requestState);
  Request request;
  request.method = method;
  request.acceptEncoding = header(connection, MHD_HTTP_HEADER_ACCEPT_ENCODING);
  if (!pending) {
    *requestState = pending = new Pending;
    // A body announced too large is refused before it is read; the connection then closes.
    const std::string length = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const bool number =
        !length.empty() && length.size() <= 18 && length.find_first_not_of("0123456789") == std::string::npos;
    if (!length.empty() && (!number || std::stoull(length) > server.options().bodyLimit)) {
      ArrivalDeadlines::arrived(connection);
      return sendError(connection, request, 413);
    }
    return MHD_YES;  // the headers are in; the body, if any, follows
  }
  if (*uploadSize > 0) {
    // A chunked body has no length to refuse it by: what passes the limit is read and dropped,
    // and the answer given when it ends (the request's deadline bounds a client that never ends).
    if (!pending->tooLarge && pending->body.size() + *uploadSize <= server.options().bodyLimit)
      pending->body.append(upload, *uploadSize);
    else
      pending->tooLarge = true;
    *uploadSize = 0;
    return MHD_YES;
  }
  ArrivalDeadlines::arrived(connection);
  if (pending->tooLarge) return sendError(connection, request, 413);

  QueryWalk walk;
  walk.limit = server.options().queryLimit;
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &walk);
  if (walk.tooLong) return sendError(connection, request, 414);
  std::optional<std::vector<std::string>> path = SplitPath(url);
  if (walk.bad || !path) return sendError(connection, request, 400);
  request.path = std::move(*path);
  request.query = std::move(walk.fields);
  if (request.method == "POST") {
    const std::string type = header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    if (!type.starts_with("application/x-www-form-urlencoded")) return sendError(connection, request, 400);
    auto form = ParseForm(pending->body);
    if (!form) return sendError(connection, request, 400);
    request.form = std::move(*form);
  }
  if (const char* session = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, kSessionCookie))
    request.session = session;
  request.host = header(connection, MHD_HTTP_HEADER_HOST);
  request.client = clientAddress(connection);
  request.ifNoneMatch = header(connection, MHD_HTTP_HEADER_IF_NONE_MATCH);
  request.ifModifiedSince = header(connection, MHD_HTTP_HEADER_IF_MODIFIED_SINCE);
  request.range = header(connection, MHD_HTTP_HEADER_RANGE);
  request.ifRange = header(connection, MHD_HTTP_HEADER_IF_RANGE);
  Response response = server.site().respond(request);
  return send(connection, response);
}

MHD_Result handle(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char* upload, size_t* uploadSize, void** requestState) {
  try {
    return answer(*static_cast<Server*>(cls), connection, url, method, upload, uploadSize, requestState);
  } catch (...) {  // out of memory: the connection is closed, the server goes on
    return MHD_NO;
  }
}

void completed(void* deadlines, MHD_Connection* connection, void** requestState, MHD_RequestTerminationCode) {
  delete static_cast<Pending*>(*requestState);
  *requestState = nullptr;
  static_cast<ArrivalDeadlines*>(deadlines)->answered(connection);
}

void notified(void* deadlines, MHD_Connection* connection, void** socketContext,
              MHD_ConnectionNotificationCode code) {
  auto& watch = *static_cast<ArrivalDeadlines*>(deadlines);
  if (code == MHD_CONNECTION_NOTIFY_STARTED)
    watch.opened(connection, socketContext);
  else if (code == MHD_CONNECTION_NOTIFY_CLOSED)
    watch.closed(socketContext);
}

}  // namespace

void FitConnectionsToDescriptors(ServerOptions& options) {
  constexpr rlim_t kSpare = 64;  // books, the listening sockets, epoll, the standard streams
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(options.connections) + kSpare;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted)
    options.connections = static_cast<unsigned>(limit.rlim_cur > 2 * kSpare ? limit.rlim_cur - kSpare : kSpare);
}

Server::Server(Site& site, const ServerOptions& options) : site_(site), options_(options) {
  sockaddr_storage address{};
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (::inet_pton(AF_INET, options.address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(options.port);
  } else if (::inet_pton(AF_INET6, options.address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(options.port);
    // "::" is every address: IPv4 clients come in as well, as they do for 0.0.0.0's peers.
    flags |= options.address == "::" ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
  } else {
    throw std::runtime_error("not a numeric IPv4 or IPv6 address: " + options.address);
  }
  unsigned threads = options.threads;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  deadlines_ = std::make_unique<ArrivalDeadlines>(options.requestDeadline);
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &handle, this,                                             //
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),                           //
      MHD_OPTION_THREAD_POOL_SIZE, threads,                                                  //
      MHD_OPTION_CONNECTION_LIMIT, options.connections,                                      //
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.connectionsPerAddress,                     //
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(options.timeout.count()),         //
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, options.requestMemory,                             //
      MHD_OPTION_UNESCAPE_CALLBACK, &keepEscapes, nullptr,                                   //
      MHD_OPTION_NOTIFY_COMPLETED, &completed, deadlines_.get(),                             //
      MHD_OPTION_NOTIFY_CONNECTION, &notified, deadlines_.get(),                             //
      MHD_OPTION_END);
  if (!daemon_)
    throw std::runtime_error("cannot listen on " + options.address + " port " + std::to_string(options.port) +
                             " (in use, or not an address of this machine)");
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : options.port;
}

Server::~Server() { stop(); }

void Server::stop() {
  if (daemon_) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  deadlines_.reset();
}

}  // namespace brenquil::serve
