#pragma once

// A tiny HTTP/1.1 client over a plain socket, for talking to the server the way a hostile or a
// careless client does: the request is sent as given, byte for byte.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brenquil::test {

struct HttpAnswer {
  int status = 0;  // 0: the server closed the connection without an answer
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string raw;  // everything that came back, headers and all
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Sends `request` to 127.0.0.1:`port` and reads until the server closes the connection or
// `timeout` passes.
HttpAnswer Exchange(std::uint16_t port, const std::string& request,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A GET (or another method) of `target` with Connection: close and the extra header lines
// `headers` ("Name: value\r\n" each).
HttpAnswer Fetch(std::uint16_t port, const std::string& target, const std::string& headers = {},
                 const std::string& method = "GET");
// A POST of a form body.
HttpAnswer Post(std::uint16_t port, const std::string& target, const std::string& body,
                const std::string& headers = {});

// A gzip body inflated; nothing when it is not one.
std::optional<std::string> Gunzip(const std::string& bytes);

// The members of a ZIP file (an EPUB), read with the archive library, in the order they are
// stored; nothing when `bytes` is not one.
std::optional<std::vector<std::pair<std::string, std::string>>> ZipMembers(const std::string& bytes);

// Seconds until the server closes a connection that sent `partial` and nothing more; nothing
// when it is still open after `limit`.
std::optional<double> SecondsUntilClosed(std::uint16_t port, const std::string& partial, std::chrono::seconds limit);

}  // namespace brenquil::test
