#pragma once

// The server's answers, apart from the network: a request (its path already split and decoded,
// its query and form already parsed) goes through the route table to a page, and Finish adds
// what every answer carries (security headers, entity tags and 304, byte ranges, gzip).
//
// What a locked entry shows is asked of the book's EntryVisibility, over the passwords the
// browser's session gave for that book; a book with its own password shows nothing but its
// title and the password form until that password is given.
#include <cstdint>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serve/answer_cache.h"
#include "serve/epub_cache.h"
#include "serve/library.h"
#include "serve/sessions.h"

namespace brenquil::serve {

struct Request {
  std::string method;  // GET, HEAD or POST
  std::vector<std::string> path;               // decoded segments
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> form;     // a POST body's fields
  std::string session;                         // the session cookie's value
  std::string host;                            // the Host header
  std::string client;                          // the client's address, numeric
  std::string ifNoneMatch, ifModifiedSince, range, ifRange, acceptEncoding;
};

// An open file whose bytes [offset, offset + size) are the answer; closed unless released.
class FileBody {
 public:
  FileBody() = default;
  FileBody(int fd, std::uint64_t offset, std::uint64_t size) : fd_(fd), offset_(offset), size_(size) {}
  FileBody(FileBody&& other) noexcept { *this = std::move(other); }
  FileBody& operator=(FileBody&& other) noexcept;
  ~FileBody();
  int fd() const { return fd_; }
  int release();
  std::uint64_t offset() const { return offset_; }
  std::uint64_t size() const { return size_; }
  void narrow(std::uint64_t first, std::uint64_t length) { offset_ += first, size_ = length; }

 private:
  int fd_ = -1;
  std::uint64_t offset_ = 0, size_ = 0;
};

struct Response {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  FileBody file;  // instead of body, when its fd is open
  std::vector<std::pair<std::string, std::string>> headers;  // Location, Set-Cookie, ...
  std::string etag;             // set by the page for files and kept answers; Finish makes one for other bodies
  std::shared_ptr<const std::string> gzipped;  // the body gzipped already, when it was kept so
  std::time_t lastModified = 0;  // 0: none
  bool cacheable = true;         // false: Cache-Control no-store (redirects to a random note)
};

// Every answer's headers; 304 for a fresh copy; 206/416 for a range of a file; gzip for text
// when the client takes it.
void Finish(const Request& request, Response& response);

struct SiteOptions {
  bool noLocked = false;         // serve no locked entry, no locked note, no download
  std::size_t searchLimit = 20;  // hits on a page
  std::size_t suggestions = 10;  // titles an /api/suggest answer holds
  // The names a request's Host may give (without its port); empty: any. A server on the
  // loopback answers only to loopback names, so that a web page whose name an attacker points
  // at 127.0.0.1 (DNS rebinding) cannot read the books through the visitor's browser.
  std::vector<std::string> hosts = {};
  // Wrong passwords one client address may give a minute; then its password forms answer 429
  // until the minute is over, right password or not.
  unsigned passwordTries = 10;
  EpubCache::Limits epubs = {};  // the EPUBs made on request, kept while the server runs
  std::size_t cacheBytes = 64 << 20;  // the answers kept to be given again (pages, hits), in bytes
};

// The Host names of a server listening on `address`: the loopback names when it is a loopback
// address, else none (any name: the user chose to be reached from elsewhere).
std::vector<std::string> HostsFor(const std::string& address);

class Site {
 public:
  Site(Library& library, Sessions& sessions, SiteOptions options);
  // The answer to `request`, finished.
  Response respond(const Request& request);

  struct Context;

 private:
  // What a request may use without holding its book: the book's generation, and the key of
  // what its session may see there. Nothing when the book must be held first.
  struct Look {
    std::uint64_t generation = 0;
    std::string viewer;
  };
  std::optional<Look> look(const std::string& id, const Request& request);
  // The book `id` held for `request`, with what its session may see.
  Context context(const std::string& id, const Request& request);
  // The answer to a GET of a book's page kept from an earlier request, made without holding
  // the book; nothing when there is none.
  std::optional<Response> kept(const Request& request, const std::string& q);
  Response route(const Request& request);
  Response catalog();
  // The EPUB of the book of `c`, or of the branch of `root`, as `c`'s session may see it.
  Response epub(Context& c, std::optional<std::size_t> root);

  // True when `client` has given passwordTries wrong passwords in the last minute.
  bool tooManyTries(const std::string& client);
  void wrongPassword(const std::string& client);

  Library& library_;
  Sessions& sessions_;
  SiteOptions options_;
  struct Tries {
    std::chrono::steady_clock::time_point since;
    unsigned wrong = 0;
  };
  std::mutex triesMutex_;
  std::map<std::string, Tries> tries_;  // by client address
  EpubCache epubs_;
  AnswerCache cache_;
  std::string salt_;  // of the keys made of passwords: random, this process's own
};

// The short answer pages the server gives for its errors, nothing of the request echoed.
Response ErrorPage(int status);

}  // namespace brenquil::serve
