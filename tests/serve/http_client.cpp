/*
 * Helpers that talk to the server over a loopback TCP socket and unpack what it returns. Exchange
 * sends the request bytes unchanged, reads until the peer closes or a deadline passes, then splits
 * the raw reply into status, lower-cased headers and body. Fetch and Post only build request text
 * for it, each with Connection: close, so the server's close is what ends the read. Gunzip and
 * ZipMembers decode a returned body, and SecondsUntilClosed times how long the server holds a
 * half-sent request open.
 */
#include "tests/serve/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "archive/archiver.h"
#include "archive/stream.h"

namespace brenquil::test {
namespace {

int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes or `deadline`; false when the deadline came first.
bool readAll(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
  char buffer[65536];
  for (;;) {
    // The time left is recomputed each turn, so deadline bounds the whole read, not each poll.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero from recv is the peer's close; an error ends the read the same way and is reported as
    // done.
    if (n <= 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

HttpAnswer Exchange(std::uint16_t port, const std::string& request, std::chrono::milliseconds timeout) {
  HttpAnswer answer;
  const int fd = connectTo(port);
  if (fd < 0) return answer;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The server may answer and close before it has read everything (a request too large).
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // The read's outcome is not checked: whatever arrived before a timeout is still parsed.
  readAll(fd, answer.raw, deadline);
  ::close(fd);
  const std::size_t end = answer.raw.find("\r\n\r\n");
  // A reply too short, not starting with HTTP/1. or without the blank line after the headers
  // leaves status at 0.
  if (answer.raw.size() < 12 || !answer.raw.starts_with("HTTP/1.") || end == std::string::npos) return answer;
  // The status code is the three characters after "HTTP/1.x ": in "HTTP/1.1 404 Not Found" they
  // sit at 9 to 11.
  answer.status = std::atoi(answer.raw.substr(9, 3).c_str());
  // Starts just past the status line; each header is split at its first colon, a line without one
  // is skipped, and a repeated header keeps its last value.
  std::size_t at = answer.raw.find("\r\n") + 2;
  while (at < end) {
    const std::size_t eol = answer.raw.find("\r\n", at);
    const std::string line = answer.raw.substr(at, eol - at);
    at = eol + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    answer.headers[name] = value;
  }
  // The body is every byte after the blank line; Content-Length and chunked encoding are not
  // interpreted.
  answer.body = answer.raw.substr(end + 4);
  return answer;
}

HttpAnswer Fetch(std::uint16_t port, const std::string& target, const std::string& headers,
                 const std::string& method) {
  return Exchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
                            "\r\n");
}

HttpAnswer Post(std::uint16_t port, const std::string& target, const std::string& body, const std::string& headers) {
  return Exchange(port, "POST " + target +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body);
}

std::optional<std::string> Gunzip(const std::string& bytes) {
  z_stream z{};
  // Window bits 15 plus 16 make zlib expect a gzip wrapper.
  if (inflateInit2(&z, 16 + 15) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  char buffer[16384];
  // Each pass drains up to 16 KiB of output; any status other than Z_OK ends the loop, and only
  // Z_STREAM_END counts as a complete stream.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<double> SecondsUntilClosed(std::uint16_t port, const std::string& partial, std::chrono::seconds limit) {
  const int fd = connectTo(port);
  if (fd < 0) return 0.0;
  const auto start = std::chrono::steady_clock::now();
  ::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
  std::string ignored;
  // The clock starts before the partial request is sent, so the result covers the whole wait until
  // the server closes.
  const bool closed = readAll(fd, ignored, start + limit);
  ::close(fd);
  if (!closed) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::optional<std::vector<std::pair<std::string, std::string>>> ZipMembers(const std::string& bytes) {
  // Any exception from the archive library means the bytes are not a readable archive and gives
  // nothing.
  try {
    TMemoryStream stream(bytes);
    TArchiver zip;
    zip.OpenArchive(stream, false);
    if (!zip.IsZipFamily()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < zip.Count(); ++i) {
      TMemoryStream data;
      zip.ExtractItem(i, data);
      out.emplace_back(zip.Item(i).Name, data.DataString());
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brenquil::test
