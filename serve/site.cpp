/*
 * Answers the site's requests. `route` dispatches by method and path to the library list, the OPDS
 * catalog, the script and style, search across books, title suggestions and the pages of one book:
 * outline, unlock form, notes with their style sheets, pictures and attachments, EPUBs, a random
 * note and the raw download. For a book, `context` holds it and works out from the session's
 * passwords what may be seen, caching that Viewer under a salted hash of the password set. Note
 * pages, sheets, pictures and search results are cached under that same viewer key, and `kept`
 * finds them through `look` before the book is held. `respond` checks the Host header, turns any
 * exception into a 500, and passes every answer through Finish for its security and cache headers,
 * conditional answers, byte ranges and gzip.
 */
#include "serve/site.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>

#include "archive/crypto/digest.h"
#include "archive/crypto/random_bytes.h"
#include "base/text_util.h"
#include "export/page_frame.h"
#include "search/core/book_notes.h"
#include "search/core/hit_policy.h"
#include "search/core/snippet.h"
#include "search/core/text_matcher.h"
#include "serve/assets.h"
#include "serve/http_text.h"
#include "serve/note_html.h"
#include "richview/core/html_escape.h"

namespace brenquil::serve {
namespace {

// This policy allows no inline script or style (default-src and script-src are 'self' only), so
// page() links the site script and each note's classes as separate files, and pages cannot be
// framed.
constexpr char kSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'";
constexpr char kCatalogType[] = "application/atom+xml;profile=opds-catalog;kind=acquisition";
constexpr char kBookType[] = "application/x-brenquil-book";
constexpr char kEpubType[] = "application/epub+zip";
// The padlock, named for screen readers and for a system without an emoji font.
constexpr char kLock[] = "<span class=\"lock\" role=\"img\" aria-label=\"locked\" title=\"Locked\">\xF0\x9F\x94\x92</span>";  // 🔒
// A longer password is refused with 400 before any archive is read or any hash is made.
constexpr std::size_t kMaxPasswordBytes = 1024;
// Checked in route before any dispatch, so a longer `q` gets 414 on every path.
constexpr std::size_t kMaxQueryBytes = 1024;
// Means "no current entry" for outlineHtml; entryNumber never yields it, as it accepts at most
// nine digits.
constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// A snippet's matches are put between these, which no snippet holds otherwise (its text's own
// control characters become spaces); the page turns them into <mark>.
constexpr char kMatchStart = '\x01', kMatchEnd = '\x02';

// The text used as both the title and the heading of an error page; a status not listed reads
// "Error".
const char* reasonOf(int status) {
  switch (status) {
    case 400: return "Bad request";
    case 403: return "Wrong password";
    case 404: return "Not found";
    case 405: return "Method not allowed";
    case 413: return "Request too large";
    case 414: return "Address too long";
    case 416: return "Range not satisfiable";
    case 421: return "Not this server";
    case 429: return "Too many wrong passwords; try again in a minute";
    case 500: return "The book cannot be read";
    case 503: return "Busy; try again in a moment";
    default: return "Error";
  }
}

// Builds every HTML page: every value put in is escaped except `main`, which callers pass as HTML
// already. `searchAction` points the header's search box at the whole library or at one book;
// `noteStyle`, when not empty, links a note's own sheet after the site's.
std::string page(const std::string& title, const std::string& main, const std::string& searchAction = "/search",
                 const std::string& query = {}, const std::string& noteStyle = {}) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + HtmlEscape(title) + "</title><link rel=\"stylesheet\" href=\"/style.css\">"
         "<script src=\"/script.js\" defer></script>" +
         (noteStyle.empty() ? std::string() : "<link rel=\"stylesheet\" href=\"" + HtmlEscape(noteStyle) + "\">") +
         "</head>\n<body>"
         "<header><a href=\"/\">Library</a><form action=\"" + HtmlEscape(searchAction) +
         "\" method=\"get\" role=\"search\"><input type=\"search\" name=\"q\" value=\"" + HtmlEscape(query) +
         "\" aria-label=\"Search\" maxlength=\"200\"><button>Search</button></form></header>\n<main>\n" + main +
         "</main></body></html>\n";
}

Response htmlPage(int status, const std::string& title, const std::string& main) {
  Response r;
  r.status = status;
  r.body = page(title, main);
  return r;
}

// A 303, so the browser follows a POST with a GET; an answer that is not 200 gets no-store from
// Finish in any case.
Response redirect(const std::string& location) {
  Response r;
  r.status = 303;
  r.headers.emplace_back("Location", location);
  r.cacheable = false;
  return r;
}

// Accepts only one to nine ASCII digits, so stoul can neither throw nor overflow: "007" gives 7,
// while "", "-1", "1e3" and "1234567890" give nothing.
std::optional<std::size_t> entryNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<std::size_t>(std::stoul(text));
}

// A picture's name in a note's addresses, "N.EXT": its number and extension.
std::optional<std::pair<std::size_t, std::string>> pictureName(const std::string& name) {
  // Splits at the first dot: "3.png" gives (3, "png"), "3.tar.gz" gives (3, "tar.gz"), and "3" or
  // ".png" give nothing. The extension is not checked here; a kept or rendered picture must match
  // it exactly.
  const std::size_t dot = name.find('.');
  const std::optional<std::size_t> number = entryNumber(name.substr(0, dot));
  if (!number || dot == std::string::npos) return std::nullopt;
  return std::make_pair(*number, name.substr(dot + 1));
}

std::string NoteCount(std::size_t notes) { return std::to_string(notes) + (notes == 1 ? " note" : " notes"); }
std::string bookHref(const std::string& id) { return "/book/" + id; }
std::string noteHref(const std::string& id, std::size_t entry) {
  return bookHref(id) + "/note/" + std::to_string(entry);
}

// A snippet made with kMatchStart/kMatchEnd as HTML: its text escaped, its matches in <mark>.
std::string markedSnippet(const std::string& snippet) {
  // Text between markers is gathered and escaped as one piece. A start inside an open mark or an
  // end with none open is dropped, and a mark still open at the end is closed, so tags always
  // pair: a, kMatchStart, b, kMatchEnd, c gives a<mark>b</mark>c.
  std::string out, piece;
  bool open = false;
  for (const char c : snippet) {
    if (c != kMatchStart && c != kMatchEnd) {
      piece += c;
      continue;
    }
    out += HtmlEscape(piece);
    piece.clear();
    if (c == kMatchStart && !open) out += "<mark>", open = true;
    else if (c == kMatchEnd && open) out += "</mark>", open = false;
  }
  out += HtmlEscape(piece);
  if (open) out += "</mark>";
  return out;
}

// The hidden `entry` field is what tells route a note's password from the book's; without it the
// form unlocks the book.
std::string lockForm(const std::string& bookId, std::optional<std::size_t> entry, const std::string& what) {
  return "<form method=\"post\" action=\"" + bookHref(bookId) + "/unlock\"><label>" + HtmlEscape(what) +
         " <input type=\"password\" name=\"password\" autocomplete=\"current-password\" required></label>" +
         (entry ? "<input type=\"hidden\" name=\"entry\" value=\"" + std::to_string(*entry) + "\">" : "") +
         "<button>Unlock</button></form>\n";
}

}  // namespace

// Closes the descriptor this body held before taking the other's, and leaves the other at -1, so
// exactly one of them closes it later.
FileBody& FileBody::operator=(FileBody&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    offset_ = other.offset_;
    size_ = other.size_;
  }
  return *this;
}

FileBody::~FileBody() {
  if (fd_ >= 0) ::close(fd_);
}

// Hands the descriptor to the caller, who then owns it; the destructor closes nothing afterwards.
int FileBody::release() { return std::exchange(fd_, -1); }

// The status's reason becomes both the page title and its heading; marked not cacheable, so Finish
// adds no-store.
Response ErrorPage(int status) {
  Response r = htmlPage(status, reasonOf(status), "<h1>" + std::string(reasonOf(status)) + "</h1>\n");
  r.cacheable = false;
  return r;
}

// Runs once on every answer, after it is made: the security headers always, then caching only for
// cacheable 200 answers. It settles the ETag, may turn the answer into 304, 206 or 416, and gzips
// text last, so the conditional checks compare the tag the client is actually given.
void Finish(const Request& request, Response& response) {
  auto& h = response.headers;
  h.emplace_back("Content-Security-Policy", kSecurityPolicy);
  h.emplace_back("X-Content-Type-Options", "nosniff");
  h.emplace_back("Referrer-Policy", "no-referrer");
  h.emplace_back("X-Frame-Options", "DENY");
  const bool isFile = response.file.fd() >= 0;
  // Errors, redirects and uncacheable answers stop here without an ETag, so they never become 304.
  if (!response.cacheable || response.status != 200) {
    h.emplace_back("Cache-Control", "no-store");
    return;
  }
  // Pages answer what a session has unlocked: a shared cache must not keep them.
  h.emplace_back("Cache-Control", "private, no-cache");
  h.emplace_back("Vary", "Accept-Encoding, Cookie");
  const bool text = !isFile && (response.contentType.starts_with("text/") ||
                                response.contentType.starts_with("application/json") ||
                                response.contentType.starts_with("application/atom+xml"));
  // Only a body of text, JSON or Atom of at least 256 bytes is compressed, never a file, and only
  // for a client that accepts gzip.
  const bool gzip = text && response.body.size() >= 256 && AcceptsGzip(request.acceptEncoding);
  // A file answer must bring its own ETag; a body's is computed from its bytes.
  if (!isFile && response.etag.empty()) response.etag = EtagOf(response.body);
  // The compressed copy gets its own tag by inserting "-gz" before the tag's last character: "abc"
  // in quotes becomes "abc-gz" in quotes, so a client holding the plain body does not match the
  // gzipped one.
  if (gzip) response.etag.insert(response.etag.size() - 1, "-gz");
  h.emplace_back("ETag", response.etag);
  if (response.lastModified) h.emplace_back("Last-Modified", HttpDate(response.lastModified));
  // If-None-Match, when present, decides alone. If-Modified-Since counts only for an answer with a
  // Last-Modified, and a date that does not parse counts as 0, which is not fresh for any later
  // modification time.
  const bool fresh = !request.ifNoneMatch.empty()
                         ? EtagMatches(request.ifNoneMatch, response.etag)
                         : response.lastModified && !request.ifModifiedSince.empty() &&
                               ParseHttpDate(request.ifModifiedSince).value_or(0) >= response.lastModified;
  // Only GET and HEAD become 304; the body and any file are dropped with it.
  if (fresh && (request.method == "GET" || request.method == "HEAD")) {
    response.status = 304;
    response.body.clear();
    response.file = FileBody();
    return;
  }
  if (isFile) {
    h.emplace_back("Accept-Ranges", "bytes");
    // Ranges apply only to a GET of a file answer; a HEAD, or a GET without Range, gets the whole
    // file.
    if (request.range.empty() || request.method != "GET") return;
    // If-Range names the copy the client holds: another copy is sent whole.
    if (!request.ifRange.empty() && request.ifRange != response.etag &&
        (request.ifRange.front() == '"' || request.ifRange.starts_with("W/") ||
         ParseHttpDate(request.ifRange) != std::optional<std::time_t>(response.lastModified)))
      return;
    const std::uint64_t size = response.file.size();
    ByteRange range;
    // A range of the first 100 bytes of a 1000-byte file gives first 0 and length 100, so the
    // header reads "bytes 0-99/1000" and narrow limits the file body to those bytes.
    switch (ParseRange(request.range, size, range)) {
      case RangeKind::kWhole: return;
      case RangeKind::kPartial:
        response.status = 206;
        h.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.first + range.length - 1) + "/" +
                                            std::to_string(size));
        response.file.narrow(range.first, range.length);
        return;
      case RangeKind::kUnsatisfiable:
        response.status = 416;
        response.file = FileBody();
        response.body.clear();
        h.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
  }
  // Reached only when no 304 or range case returned. A kept answer's stored gzipped copy is reused
  // instead of compressing the body again.
  if (gzip) {
    response.body = response.gzipped ? *response.gzipped : Gzip(response.body);
    h.emplace_back("Content-Encoding", "gzip");
  }
}

namespace {

// What a set of passwords lets a session see of one opening of a book, worked out once.
struct Viewer : AnswerCache::Item {
  // Settled by passwordGiven with the session's passwords; route answers a closed book with its
  // lock form.
  bool bookOpen = false;  // no book password, or it was given
  EntryVisibility visibility;
  // The cache cost estimated by context(), from the outline size and the two visibility sets.
  std::size_t size = 0;
  std::size_t bytes() const override { return size; }
};

// A finished 200 answer kept to be given again; gzipped once, when it is text worth it.
struct KeptAnswer : AnswerCache::Item {
  std::string contentType, body, etag;
  // Shared between the kept answer and every Response made from it, so a cache hit copies a
  // pointer rather than the compressed bytes.
  std::shared_ptr<const std::string> gzipped;
  std::size_t bytes() const override {
    return sizeof *this + contentType.size() + body.size() + etag.size() + (gzipped ? gzipped->size() : 0);
  }
};

// Only the content type and body of `r` are kept; its status and headers are dropped, so only
// plain 200 answers go through here. Text of 256 bytes or more is gzipped once now; pictures and
// other types get no compressed copy.
std::shared_ptr<const KeptAnswer> keepAnswer(Response&& r) {
  auto kept = std::make_shared<KeptAnswer>();
  kept->contentType = std::move(r.contentType);
  kept->body = std::move(r.body);
  kept->etag = EtagOf(kept->body);
  if (kept->body.size() >= 256 && kept->contentType.starts_with("text/"))
    kept->gzipped = std::make_shared<const std::string>(Gzip(kept->body));
  return kept;
}

// The answer carries the kept etag and gzipped copy, so Finish neither hashes nor compresses it
// again.
Response answerWith(const KeptAnswer& kept) {
  Response r;
  r.contentType = kept.contentType;
  r.body = kept.body;
  r.etag = kept.etag;
  r.gzipped = kept.gzipped;
  return r;
}

// The key of what a session that gave `passwords` for a book may see there. Everything a page
// shows follows from the book and these passwords, and a note with its own password opens by
// the password itself, which only reading that note tells: so the set of passwords is the key,
// known before the book is held. Hashed with this process's salt, so that no password is kept
// in the cache; the same set in any order is one key, and none at all is "-".
std::string viewerKey(const std::string& salt, std::vector<std::string> passwords) {
  // Sorting and removing duplicates make ["b", "a", "a"] and ["a", "b"] one key. Each password is
  // prefixed by its length, so ["ab", "c"] gives salt + "2:ab1:c" while ["a", "bc"] gives salt +
  // "1:a2:bc", two different inputs.
  if (passwords.empty()) return "-";
  std::sort(passwords.begin(), passwords.end());
  passwords.erase(std::unique(passwords.begin(), passwords.end()), passwords.end());
  std::string all = salt;
  for (const std::string& password : passwords) all += std::to_string(password.size()) + ':' + password;
  const auto digest = RipeMD256(all);
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  // Each digest byte becomes two lowercase hex digits.
  for (const std::uint8_t b : digest) (key += kHex[b >> 4]) += kHex[b & 15];
  return key;
}

}  // namespace

// One request's view of one book: the book held, the passwords its session gave and what
// they let it show.
struct Site::Context {
  // Holds the book for the request; epub() releases its lock early so the book's other pages keep
  // answering while the EPUB is made.
  HeldBook held;
  // With noLocked set, context() keeps only those of the passwords that open the book itself.
  std::vector<std::string> passwords;
  std::string viewerKey;  // of what the session may see, as the answers kept are keyed
  // Shared with other requests through the cache; never changed after context() made it.
  std::shared_ptr<const Viewer> viewer;
  bool bookOpen = false;  // no book password, or it was given
  // A copy of the site option: when set, locked notes and their branches are treated as if absent.
  bool noLocked = false;

  BookFileAccess& file() const { return *held->file; }
  const TocIndex& toc() const { return held->file->toc(); }
  const EntryVisibility& visibility() const { return viewer->visibility; }
  // The entry appears in the outline, in hits and in suggestions.
  bool listed(std::size_t entry) const {
    // The bounds check comes first, so an entry number from the address that lies past the outline
    // is never listed.
    return entry < toc().size() && visibility().titleShown(entry) && !(noLocked && held->inLockedBranch(entry));
  }
  // One of the session's passwords is the note's own.
  bool opensWith(const BookNote& note) const {
    // Tries each of the session's passwords against the note's own; any match opens it.
    return std::any_of(passwords.begin(), passwords.end(),
                       [&](const std::string& typed) { return NotePasswordMatches(note, typed); });
  }
  bool textShown(const BookNote& note) const {
    // Under noLocked a locked note never shows its text, whatever passwords were given.
    if (noLocked && note.text.locked) return false;
    const bool sealed = visibility().sealedNotes().count(note.text.id) != 0;
    return NoteTextShown(sealed, note.text.locked, visibility().unlocked(note.text.id) || opensWith(note));
  }
};

Site::Site(Library& library, Sessions& sessions, SiteOptions options)
    : library_(library), sessions_(sessions), options_(options), epubs_(options.epubs), cache_(options.cacheBytes) {
  // A fresh random salt per process, so viewer keys made in one run never match those made in
  // another.
  std::uint8_t salt[32];
  RandomBytes(salt, sizeof salt);
  salt_.assign(reinterpret_cast<const char*>(salt), sizeof salt);
}

std::vector<std::string> HostsFor(const std::string& address) {
  if (address.starts_with("127.") || address == "::1")
    return {"localhost", "127.0.0.1", "[::1]", address.find(':') != std::string::npos ? "[" + address + "]" : address};
  return {};
}

namespace {

// The Host header without its port: "[::1]:8080" gives "[::1]", "localhost:80" "localhost".
std::string hostName(std::string host) {
  // A colon counts as the start of a port only when no ']' follows it: in "[::1]" the last colon
  // is inside the brackets, so it stays, while "[::1]:8080" loses ":8080".
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) host.erase(colon);
  return AsciiLower(host);
}

}  // namespace

// Counts wrong passwords per client address within one minute from the first. Once that minute is
// over the record is dropped and the client may try again. With passwordTries 5, the sixth POST
// within the minute gets 429 before its password is checked.
bool Site::tooManyTries(const std::string& client) {
  const std::lock_guard lock(triesMutex_);
  const auto it = tries_.find(client);
  if (it == tries_.end()) return false;
  if (std::chrono::steady_clock::now() - it->second.since >= std::chrono::minutes(1)) {
    tries_.erase(it);
    return false;
  }
  return it->second.wrong >= options_.passwordTries;
}

void Site::wrongPassword(const std::string& client) {
  const std::lock_guard lock(triesMutex_);
  const auto now = std::chrono::steady_clock::now();
  // The table is swept only once it holds 65536 clients; below that a record goes only when
  // tooManyTries finds its minute over or a new wrong try restarts it.
  if (tries_.size() >= 65536)  // forget the minutes that are over
    std::erase_if(tries_, [&](const auto& t) { return now - t.second.since >= std::chrono::minutes(1); });
  Tries& t = tries_[client];
  // The window starts at the first wrong try and later wrong ones do not push it forward; a try
  // after the minute starts a new count at 1.
  if (t.wrong == 0 || now - t.since >= std::chrono::minutes(1)) t = Tries{now, 0};
  ++t.wrong;
}

Response Site::respond(const Request& request) {
  Response response;
  try {
    // The Host check comes before routing, so a request naming another host reaches no book and
    // gets 421.
    if (!options_.hosts.empty() &&
        std::find(options_.hosts.begin(), options_.hosts.end(), hostName(request.host)) == options_.hosts.end())
      response = ErrorPage(421);
    else
      response = route(request);
  } catch (...) {  // a damaged book: nothing of the failure reaches the client
    response = ErrorPage(500);
  }
  // Every answer, routed or error, gets its headers, conditional handling, ranges and compression
  // here.
  Finish(request, response);
  return response;
}

namespace {

using Context = Site::Context;

// A 403 with the book's lock form; the page names no note of the book.
Response bookLocked(const Context& c) {
  return htmlPage(403, c.held->title,
                  "<h1>" + HtmlEscape(c.held->title) + " " + kLock + "</h1>\n<p>This book has a password.</p>\n" +
                      lockForm(c.held->id, std::nullopt, "Book password"));
}

// The listed entries as nested lists, each branch a <details> that opens without script; the
// branches above `at` open, and `at` (when it is not kNoEntry) marked as the current page.
std::string outlineHtml(const Context& c, std::size_t at) {
  const TocIndex& toc = c.toc();
  std::set<std::size_t> above;
  // The ancestors of `at` are collected so that their <details> open.
  if (at != kNoEntry)
    for (int up = toc.parent(at); up >= 0; up = toc.parent(static_cast<std::size_t>(up)))
      above.insert(static_cast<std::size_t>(up));
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < toc.size(); ++i)
    if (c.listed(i)) shown.push_back(i);
  if (shown.empty()) return {};
  std::string out = "<ul class=\"outline\">\n";
  std::vector<int> branches;  // the depths of the branches open in `out`
  // With listed depths 0, 1, 1, 0, the first item opens a <details> branch, the two children are
  // plain items, and the third closes that branch because the next depth 0 is not above it. After
  // the last item, a next depth of -1 closes every branch still open.
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const std::size_t i = shown[k];
    const int depth = toc.depth(i);
    const int next = k + 1 < shown.size() ? toc.depth(shown[k + 1]) : -1;
    // The padlock shows on a locked entry until the session's passwords have unlocked its note.
    const bool locked = c.held->lockedEntry(i) && !c.visibility().unlocked(toc.entry(i).noteId());
    // The id "eN" is the anchor titlePath's book link scrolls to.
    const std::string link = "<a id=\"e" + std::to_string(i) + "\" href=\"" + noteHref(c.held->id, i) + "\"" +
                             (at == i ? " aria-current=\"page\"" : "") + ">" + HtmlEscape(c.held->titles[i]) + "</a>" +
                             (locked ? std::string(" ") + kLock : std::string());
    if (next > depth) {
      out += "<li><details" + std::string(above.count(i) ? " open" : "") + "><summary>" + link + "</summary><ul>\n";
      branches.push_back(depth);
      continue;
    }
    out += "<li>" + link + "</li>\n";
    while (!branches.empty() && branches.back() >= next) {
      out += "</ul></details></li>\n";
      branches.pop_back();
    }
  }
  return out + "</ul>\n";
}

std::string titlePath(const Context& c, std::size_t entry) {
  std::vector<std::size_t> chain;
  for (int at = c.toc().parent(entry); at >= 0; at = c.toc().parent(static_cast<std::size_t>(at)))
    chain.push_back(static_cast<std::size_t>(at));
  // The book link goes back to the outline with this entry's branches open (?at=N) and scrolled to
  // its anchor #eN; the ancestors follow, root first.
  std::string out = "<nav class=\"path\"><a href=\"" + bookHref(c.held->id) + "?at=" + std::to_string(entry) + "#e" +
                    std::to_string(entry) + "\">" + HtmlEscape(c.held->title) + "</a>";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    out += " / <a href=\"" + noteHref(c.held->id, *it) + "\">" + HtmlEscape(c.held->titles[*it]) + "</a>";
  return out + "</nav>\n";
}

// "A / B / C": the titles of the entry's ancestors and its own.
std::string titlesTo(const Context& c, std::size_t entry) {
  std::vector<std::size_t> chain;
  // A parent comes before its child, so the walk ends even on a damaged parent list.
  for (int at = static_cast<int>(entry); at >= 0 && static_cast<std::size_t>(at) < c.toc().size();) {
    chain.push_back(static_cast<std::size_t>(at));
    const int parent = c.toc().parent(static_cast<std::size_t>(at));
    // A parent at or after its child stops the walk, which the loop's bounds alone would not.
    if (parent >= at) break;
    at = parent;
  }
  std::string path;
  // Titles joined from the root down, with " / " between.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (path += path.empty() ? "" : " / ") += c.held->titles[*it];
  return path;
}

struct Hit {
  std::string bookId, bookTitle;
  std::size_t entry = 0;
  // `snippet` is already HTML with <mark> tags from markedSnippet, or empty when the text may not
  // be shown.
  std::string titles, snippet;  // snippet as HTML
  std::uint64_t score = 0;
};

// A book's hits for a query, kept.
struct KeptHits : AnswerCache::Item {
  std::vector<Hit> hits;
  // An estimate for the cache: the struct plus the strings of every hit.
  std::size_t bytes() const override {
    std::size_t n = sizeof *this;
    for (const Hit& hit : hits)
      n += sizeof hit + hit.bookId.size() + hit.bookTitle.size() + hit.titles.size() + hit.snippet.size();
    return n;
  }
};

// The hits of one book, at most `limit`, with their snippets.
std::vector<Hit> searchBook(Context& c, const std::string& typed, std::size_t limit) {
  // Returns nothing for an empty query or a closed book. The file's search gets the session's
  // passwords unless noLocked is set. Each hit maps from its note id to the note's first outline
  // entry, and hits whose entry is not listed are dropped.
  const Query query = ParseQuery(typed);
  std::vector<Hit> hits;
  if (query.empty() || !c.bookOpen) return hits;
  const BookFileAccess::Found found =
      c.file().search(query, limit, c.noLocked ? std::vector<std::string>() : c.passwords);
  const FirstEntries& first = *c.file().firstEntries();
  TextMatcher matcher(query);
  const SnippetMarks marks{std::string(1, kMatchStart), std::string(1, kMatchEnd), "\xE2\x80\xA6"};
  for (const SearchHit& hit : found.result.hits) {
    const std::optional<std::size_t> entry = first.find(hit.noteId);
    if (!entry || !c.listed(*entry)) continue;
    std::string snippet;
    try {
      const BookNote note = ReadBookNote(c.file().archive(), c.toc().record(*entry));
      // Under noLocked a locked note is dropped from the hits entirely, not just left without a
      // snippet.
      if (c.noLocked && note.text.locked) continue;
      if (found.visibility.textShown(note.text.id, note.text.locked))
        snippet = markedSnippet(NoteSnippet(matcher, note.text, marks));
    } catch (const std::exception&) {
    }
    hits.push_back(Hit{c.held->id, c.held->title, *entry, titlesTo(c, *entry), snippet, hit.score});
  }
  return hits;
}

// With limit 50, viewer key "-" and query "cat" the key is "s50|-|cat"; the lowercase "s" keeps it
// apart from the search page's "S" keys.
std::string hitsKey(std::size_t limit, const std::string& viewer, const std::string& q) {
  return "s" + std::to_string(limit) + "|" + viewer + "|" + q;
}

// The hits of searchBook, kept for the next session that may see what this one may.
std::shared_ptr<const KeptHits> keptSearch(AnswerCache& cache, Context& c, const std::string& q, std::size_t limit) {
  // Keyed by the viewer key, so sessions that gave the same set of passwords share the hits.
  const std::string key = hitsKey(limit, c.viewerKey, q);
  if (auto kept = cache.find<KeptHits>(c.held->id, c.held->generation, key)) return kept;
  auto kept = std::make_shared<KeptHits>();
  kept->hits = searchBook(c, q, limit);
  cache.put(c.held->id, c.held->generation, key, kept);
  return kept;
}

std::string hitsHtml(const std::vector<Hit>& hits, bool withBook);

Response bookSearchPage(const std::string& id, const std::string& title, const std::string& q,
                        const std::vector<Hit>& hits) {
  Response r;
  r.body = page("Search " + title,
                "<h1>Search in " + HtmlEscape(title) + "</h1>\n" + (q.empty() ? std::string() : hitsHtml(hits, false)),
                bookHref(id) + "/search", q);
  return r;
}

std::string hitsHtml(const std::vector<Hit>& hits, bool withBook) {
  // An empty list, whether no book matched or none could be searched, reads "Nothing found."
  if (hits.empty()) return "<p>Nothing found.</p>\n";
  std::string out = "<ol class=\"hits\">\n";
  for (const Hit& hit : hits) {
    out += "<li class=\"hit\"><a href=\"" + noteHref(hit.bookId, hit.entry) + "\">" + HtmlEscape(hit.titles) + "</a>";
    if (withBook) out += " <span class=\"where\">" + HtmlEscape(hit.bookTitle) + "</span>";
    out += "<br>" + hit.snippet + "</li>\n";
  }
  return out + "</ol>\n";
}

// A file answer from bytes in memory, so that byte ranges apply to it as to a file on disk.
Response memoryFile(const std::string& bytes) {
  // The bytes go into an anonymous in-memory file so that the answer takes the same path as a
  // download from disk, Range included. The FileBody is made before the writes, so a throw closes
  // the descriptor; respond turns the throw into a 500.
  const int fd = ::memfd_create("download", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  FileBody body(fd, 0, bytes.size());
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried; a short write continues from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("memfd write failed");
    done += static_cast<std::size_t>(n);
  }
  Response r;
  r.file = std::move(body);
  r.etag = EtagOf(bytes);
  return r;
}

// Attachment `number` of a note whose text the session may see, saved under its own name's
// last part: a name with path separators never names a path, here or on the client.
Response attachmentDownload(TBaseArchiver& book, const NoteNodeData& entry, std::size_t number) {
  // The caller has already checked that the session may see the note's text; this reads and sends
  // the attachment only.
  auto found = ReadNoteAttachment(book, entry, number);
  if (!found) return ErrorPage(404);
  Response r = memoryFile(found->second);
  const std::string name = html::DownloadName(found->first.name);
  // The type is taken from the cleaned name, the same one sent in Content-Disposition.
  r.contentType = AttachmentType(name);
  r.headers.emplace_back("Content-Disposition", AttachmentDisposition(name));
  return r;
}

}  // namespace

// Learns a book's generation and the viewer key context() would compute, without holding the book,
// so kept answers are found while another request holds it. The passwords must be chosen exactly
// as context() chooses them, or the keys would never match.
std::optional<Site::Look> Site::look(const std::string& id, const Request& request) {
  const std::optional<BookGlance> glance = library_.glance(id);
  if (!glance) return std::nullopt;
  std::vector<std::string> passwords;
  if (!options_.noLocked || glance->hasPassword) passwords = sessions_.passwords(request.session, id);
  return Look{glance->generation, viewerKey(salt_, std::move(passwords))};
}

// The book of a request with what its session may see; an empty held book when there is none.
Site::Context Site::context(const std::string& id, const Request& request) {
  Context c;
  c.noLocked = options_.noLocked;
  c.held = library_.hold(id);
  if (!c.held) return c;
  BookFileAccess& file = *c.held->file;
  // As look() asks: the keys it makes must be these.
  if (!options_.noLocked || file.hasPassword()) c.passwords = sessions_.passwords(request.session, id);
  c.viewerKey = viewerKey(salt_, c.passwords);
  if (options_.noLocked)  // only the book password counts: no locked entry opens
    c.passwords.erase(std::remove_if(c.passwords.begin(), c.passwords.end(),
                                     [&](const std::string& p) { return !file.passwordGiven({p}); }),
                      c.passwords.end());
  // The Viewer is cached per book generation and viewer key, so it is worked out once per set of
  // passwords and opening of the book.
  const std::string key = "v|" + c.viewerKey;
  c.viewer = cache_.find<Viewer>(id, c.held->generation, key);
  if (!c.viewer) {
    auto viewer = std::make_shared<Viewer>();
    viewer->bookOpen = file.passwordGiven(c.passwords);
    // Under noLocked the outline is made with no passwords, so no locked entry opens; a book whose
    // password was not given keeps the default visibility.
    if (options_.noLocked) viewer->visibility = file.outline({});
    else if (viewer->bookOpen) viewer->visibility = file.outline(c.passwords);
    const EntryVisibility& v = viewer->visibility;
    // A rough cost: 5 bytes per outline entry and 80 per note id in the two sets; 1000 entries and
    // 10 ids cost sizeof(Viewer) + 5800.
    viewer->size = sizeof(Viewer) + file.toc().size() * 5 + 80 * (v.sealedNotes().size() + v.unlockedIds().size());
    cache_.put(id, c.held->generation, key, viewer);
    c.viewer = std::move(viewer);
  }
  c.bookOpen = c.viewer->bookOpen;
  return c;
}

// Looks up a note's page, sheet or picture, or a book's search page, already made for the same
// viewer key, and returns nothing on any miss so route does the full work. "/book/ID/note/007"
// gives key "n7", its sheet "c7" and "picture/3.png" gives "p7/3.png", each then followed by "|"
// and the viewer key, as route stores them.
std::optional<Response> Site::kept(const Request& request, const std::string& q) {
  const std::vector<std::string>& p = request.path;
  const bool search = p.size() == 3 && p[2] == "search" && !q.empty();
  std::string key;
  if (p.size() >= 4 && p[2] == "note") {
    const std::optional<std::size_t> entry = entryNumber(p[3]);
    if (!entry) return std::nullopt;
    const std::string n = std::to_string(*entry);
    if (p.size() == 4) {
      key = "n" + n;
    } else if (p.size() == 5 && p[4] == "style.css") {
      key = "c" + n;
    } else if (p.size() == 6 && p[4] == "picture") {
      const auto picture = pictureName(p[5]);
      if (!picture) return std::nullopt;
      key = "p" + n + "/" + std::to_string(picture->first) + "." + picture->second;
    } else {
      return std::nullopt;
    }
  } else if (!search) {
    return std::nullopt;
  }
  // Kept under "n", "c" and "p" and the entry, a note's page, style sheet and pictures; under "S",
  // the limit and the query, a book's search page; each followed by what the session may see.
  const std::optional<Look> seen = look(p[1], request);
  if (!seen) return std::nullopt;
  if (search) key = "S" + std::to_string(options_.searchLimit) + "|" + q;
  // An answer kept for an older generation of the book is not found, since the generation is part
  // of the lookup.
  const auto answer = cache_.find<KeptAnswer>(p[1], seen->generation, key + "|" + seen->viewer);
  if (!answer) return std::nullopt;
  return answerWith(*answer);
}

Response Site::epub(Context& c, std::optional<std::size_t> root) {
  const std::string id = c.held->id;
  const std::uint64_t generation = c.held->generation;
  // Under noLocked no password goes into the EPUB, so no locked note opens in it.
  const std::vector<std::string> passwords = options_.noLocked ? std::vector<std::string>() : c.passwords;
  std::string title = root ? std::string(c.held->titles[*root]) : c.held->title;
  // An empty title becomes "book", so the download is never named just ".epub".
  if (title.empty()) title = "book";
  // What decides the file's bytes: the book as opened, the branch, the passwords that open
  // locked notes (kept in memory only, as the sessions keep them).
  std::vector<std::string> sorted = passwords;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // The key is the id, the generation and the branch or "-", then each distinct password after a
  // NUL, sorted so their order makes no difference.
  std::string key = id + '\n' + std::to_string(generation) + '\n' + (root ? std::to_string(*root) : "-");
  for (const std::string& password : sorted) key += '\0' + password;
  // The book is let go while its EPUB is made: its other pages keep answering meanwhile.
  c.held.lock.unlock();
  Library& library = library_;
  const auto build = [&library, id, generation, root, passwords](int fd, const std::atomic<bool>& stop) {
    EpubSource source;
    {
      HeldBook held = library.hold(id);
      // If the book was reopened since this request held it, the build is refused rather than
      // mixing two versions.
      if (!held || held->generation != generation) throw std::runtime_error("the book changed");
      source.path = held->path;
      source.offset = held->file->offset();
      source.archivePassword = held->file->archive().Password;
      const TocIndex& toc = held->file->toc();
      source.toc.reserve(toc.size());
      for (std::size_t i = 0; i < toc.size(); ++i) source.toc.push_back({toc.record(i), toc.parent(i), toc.depth(i)});
      source.title = held->title;
      // Nanoseconds to whole seconds for the EPUB's date.
      source.modified = static_cast<std::time_t>(held->identity.mtimeNs / 1000000000);
    }
    source.root = root;
    source.passwords = passwords;
    WriteEpub(source, fd, stop);
  };
  const std::optional<EpubCache::File> file = epubs_.get(key, build);
  if (!file) {  // still being made, or another one is: the page asks again by itself, without script
    Response r = htmlPage(503, title, "<h1>" + HtmlEscape(title) + "</h1>\n<p>The EPUB is being made; this page " +
                                          "asks for it again in a few seconds.</p>\n");
    r.cacheable = false;
    r.headers.emplace_back("Retry-After", "5");
    r.headers.emplace_back("Refresh", "5");
    return r;
  }
  Response r;
  r.file = FileBody(file->fd, 0, file->size);
  r.contentType = kEpubType;
  // Each made file has its own serial, so a rebuilt EPUB gets a new tag.
  r.etag = "\"epub-" + std::to_string(file->serial) + "\"";
  r.headers.emplace_back("Content-Disposition", AttachmentDisposition(title + ".epub"));
  return r;
}

// The library as an OPDS acquisition feed for reading apps: the books without a password, each
// with its outline's page, its EPUB (what no session has unlocked) and its .bbg; a book with a password would need the form, which such
// apps cannot show.
Response Site::catalog() {
  std::string entries;
  std::time_t newest = 0;
  // Books with a password are left out, since a reading app gets no lock form.
  for (const std::string& id : library_.ids()) {
    HeldBook held = library_.hold(id);
    if (!held || held->file->hasPassword()) continue;
    // The feed's updated date is the newest book's, or 0 when there is none.
    const std::time_t updated = static_cast<std::time_t>(held->identity.mtimeNs / 1000000000);
    newest = std::max(newest, updated);
    entries += "<entry><title>" + HtmlEscape(held->title) + "</title><id>urn:brenquil:book:" + id +
               "</id><updated>" + exporting::UtcDateTime(updated) + "</updated><content type=\"text\">" +
               NoteCount(held->noteCount()) +
               "</content><link rel=\"alternate\" type=\"text/html\" href=\"" + bookHref(id) + "\"/>";
    entries += "<link rel=\"http://opds-spec.org/acquisition\" type=\"" + std::string(kEpubType) + "\" href=\"" +
               bookHref(id) + "/epub\"/>";
    // The .bbg link is left out under noLocked, where route answers that download with 404.
    if (!options_.noLocked)
      entries += "<link rel=\"http://opds-spec.org/acquisition\" type=\"" + std::string(kBookType) + "\" href=\"" +
                 bookHref(id) + "/download\"/>";
    entries += "</entry>\n";
  }
  Response r;
  r.contentType = kCatalogType;
  r.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
           "<id>urn:brenquil:library</id><title>Library</title><updated>" + exporting::UtcDateTime(newest) +
           "</updated><author><name>brenquil-book serve</name></author>\n"
           "<link rel=\"self\" type=\"" + std::string(kCatalogType) + "\" href=\"/opds\"/>"
           "<link rel=\"start\" type=\"" + std::string(kCatalogType) + "\" href=\"/opds\"/>\n" +
           entries + "</feed>\n";
  return r;
}

// The checks run in order: method, query length, the site-wide pages, then everything under
// /book/ID. Only GET, HEAD and POST go further.
Response Site::route(const Request& request) {
  const std::vector<std::string>& p = request.path;
  const bool get = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  if (!get && !post) {
    Response r = ErrorPage(405);
    r.headers.emplace_back("Allow", "GET, HEAD, POST");
    return r;
  }
  const auto queryValue = [&](const char* name) {
    const auto it = request.query.find(name);
    return it == request.query.end() ? std::string() : it->second;
  };
  const std::string q = queryValue("q");
  // A `q` over kMaxQueryBytes gets 414 on every path, whether or not it uses the query.
  if (q.size() > kMaxQueryBytes) return ErrorPage(414);

  if (get && p.empty()) {  // the library
    std::string items;
    std::vector<std::pair<std::string, std::string>> rows;  // title, html
    for (const std::string& id : library_.ids()) {
      HeldBook held = library_.hold(id);
      if (!held) continue;
      const bool locked = held->file->hasPassword();
      std::string row = "<li><a href=\"" + bookHref(id) + "\">" + HtmlEscape(held->title) + "</a>" +
                        (locked ? std::string(" ") + kLock : std::string()) + " <span class=\"meta\">" +
                        NoteCount(held->noteCount()) + ", " +
                        std::to_string((held->identity.size - held->file->offset() + 1023) / 1024) + " KiB";
      row += " · <a href=\"" + bookHref(id) + "/epub\" type=\"" + kEpubType + "\">EPUB</a>";
      if (!options_.noLocked) row += " · <a href=\"" + bookHref(id) + "/download\">download .bbg</a>";
      rows.emplace_back(held->title, row + "</span></li>\n");
    }
    // Sorted by title as bytes; books with equal titles keep the order library_.ids() gave.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [title, html] : rows) items += html;
    const std::string catalogLink = "<p class=\"meta\"><a href=\"/opds\" type=\"" + std::string(kCatalogType) +
                                    "\">Catalog for reading apps (OPDS)</a></p>\n";
    const std::string list = items.empty() ? "<p>No books.</p>\n" : "<ul class=\"books\">\n" + items + "</ul>\n";
    return htmlPage(200, "Library", "<h1>Library</h1>\n" + catalogLink + list);
  }
  if (get && p.size() == 1 && p[0] == "opds") return catalog();
  if (get && p.size() == 1 && p[0] == "script.js") {
    Response r;
    r.contentType = "text/javascript; charset=utf-8";
    r.body = SiteScript();
    return r;
  }
  if (get && p.size() == 1 && p[0] == "style.css") {
    Response r;
    r.contentType = "text/css; charset=utf-8";
    r.body = SiteStyle();
    return r;
  }
  // For each book the cached hits are tried first through look(), without holding the book; only
  // on a miss is it held and searched. Closed books add nothing. Every book gives at most
  // searchLimit hits; the merged list is stably sorted by score, highest first, and cut to
  // searchLimit.
  if (get && p.size() == 1 && p[0] == "search") {
    std::vector<Hit> all;
    if (!ParseQuery(q).empty()) {
      for (const std::string& id : library_.ids()) {
        std::shared_ptr<const KeptHits> kept;
        if (const std::optional<Look> seen = look(id, request))
          kept = cache_.find<KeptHits>(id, seen->generation, hitsKey(options_.searchLimit, seen->viewer, q));
        if (!kept) {
          Context c = context(id, request);
          if (!c.held || !c.bookOpen) continue;
          kept = keptSearch(cache_, c, q, options_.searchLimit);
        }
        all.insert(all.end(), kept->hits.begin(), kept->hits.end());
      }
      std::stable_sort(all.begin(), all.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
      if (all.size() > options_.searchLimit) all.resize(options_.searchLimit);
    }
    Response r;
    r.body = page("Search", "<h1>Search</h1>\n" + (q.empty() ? std::string() : hitsHtml(all, true)), "/search", q);
    return r;
  }
  // The query's last word matches as a prefix. `book` narrows the search to one id; `count` stops
  // at options_.suggestions across all books, so earlier books may take every place.
  if (get && p.size() == 2 && p[0] == "api" && p[1] == "suggest") {
    std::string json = "[";
    const Query query = ParseQuery(q, QueryOptions{.prefixLastWord = true});
    const std::string only = queryValue("book");
    std::size_t count = 0;
    if (!query.empty()) {
      TextMatcher matcher(query);
      std::vector<bool> found;
      for (const std::string& id : only.empty() ? library_.ids() : std::vector<std::string>{only}) {
        Context c = context(id, request);
        if (!c.held || !c.bookOpen) continue;
        // The titles in which every phrase of the query matches, in order, as the outline's
        // filter finds them.
        for (std::size_t entry = 0; entry < c.held->titles.size() && count < options_.suggestions; ++entry) {
          found.assign(query.phrases.size(), false);
          matcher.mark(c.held->titles[entry], found);
          // A title must match every phrase of the query and its entry must be listed.
          if (std::find(found.begin(), found.end(), false) != found.end() || !c.listed(entry)) continue;
          // The title is the suggestion; its place is the path of the branches above it.
          const int parent = c.toc().parent(entry);
          const std::string place = parent >= 0 ? titlesTo(c, static_cast<std::size_t>(parent)) : std::string();
          json += std::string(count++ ? "," : "") + "{\"title\":" + JsonString(c.held->titles[entry]) +
                  ",\"path\":" + JsonString(place) + ",\"book\":" + JsonString(c.held->title) +
                  ",\"href\":" + JsonString(noteHref(id, entry)) + "}";
        }
      }
    }
    Response r;
    r.contentType = "application/json; charset=utf-8";
    r.body = json + "]";
    return r;
  }
  // Everything not matched above lives under /book/ID or is 404.
  if (p.size() < 2 || p[0] != "book") return ErrorPage(404);
  // What was made already answers without waiting for the book, which a slow request may hold.
  if (get)
    if (std::optional<Response> answer = kept(request, q)) return std::move(*answer);

  Context c = context(p[1], request);
  if (!c.held) return ErrorPage(404);
  const std::string& id = c.held->id;
  const TocIndex& toc = c.toc();
  const std::string tail = p.size() > 2 ? p[2] : std::string();

  // GET shows the form; POST checks the password. Whether it is a note's password depends on the
  // `entry` field being present in the form (POST) or the query (GET).
  if (tail == "unlock" && p.size() == 3) {
    const std::optional<std::size_t> entry =
        entryNumber(post ? (request.form.count("entry") ? request.form.at("entry") : "") : queryValue("entry"));
    const bool forEntry = post ? request.form.count("entry") != 0 : !queryValue("entry").empty();
    // A note's password form is refused with 404 for a bad number, a closed book, an entry not
    // listed, or under noLocked.
    if (forEntry && (!entry || !c.bookOpen || !c.listed(*entry) || options_.noLocked)) return ErrorPage(404);
    const std::string what = forEntry ? "Password of \xE2\x80\x9C" + std::string(c.held->titles[*entry]) + "\xE2\x80\x9D"
                                      : std::string("Book password");
    const std::string heading = "<h1>" + HtmlEscape(forEntry ? c.held->titles[*entry] : c.held->title) + " " +
                                kLock + "</h1>\n";
    if (get) return htmlPage(200, "Unlock", heading + lockForm(id, forEntry ? entry : std::nullopt, what));
    // The limit is checked before the password is read or tested, so a client over it causes no
    // archive read.
    if (tooManyTries(request.client)) return ErrorPage(429);
    const auto typed = request.form.find("password");
    if (typed == request.form.end() || typed->second.empty() || typed->second.size() > kMaxPasswordBytes)
      return ErrorPage(400);
    bool right = false;
    if (forEntry) {
      // Only the note's settings are read to test its password, not its text.
      const BookNote note = ReadBookNote(c.file().archive(), toc.record(*entry), NoteParts::Settings);
      right = NotePasswordMatches(note, typed->second);
    } else {
      // A book without a password accepts none here, so its unlock form always says "Wrong
      // password".
      right = c.file().hasPassword() && c.file().passwordGiven({typed->second});
    }
    if (!right) wrongPassword(request.client);
    if (!right)
      return htmlPage(403, "Wrong password",
                      heading + "<p>Wrong password.</p>\n" + lockForm(id, forEntry ? entry : std::nullopt, what));
    // remember starts a new session when the cookie named none that is live; Set-Cookie is sent
    // every time, so its Max-Age starts again.
    const std::string session = sessions_.remember(request.session, id, typed->second);
    Response r = redirect(forEntry ? noteHref(id, *entry) : bookHref(id));
    r.headers.emplace_back("Set-Cookie", sessions_.cookie(session));
    return r;
  }
  // Past the unlock address only GET and HEAD are answered.
  if (!get) return ErrorPage(405);
  if (!c.bookOpen) return bookLocked(c);

  if (p.size() == 2) {  // the outline, its branches folded but those above the note it was opened from
    // A missing, malformed or unlisted `at` opens no branch.
    const std::size_t at = entryNumber(queryValue("at")).value_or(kNoEntry);
    const std::string list = outlineHtml(c, c.listed(at) ? at : kNoEntry);
    Response r;
    r.body = page(c.held->title,
                  "<h1>" + HtmlEscape(c.held->title) + "</h1>\n<p class=\"meta\"><a href=\"" + bookHref(id) +
                      "/random\">A random note</a> · <a href=\"" + bookHref(id) + "/epub\" type=\"" + kEpubType +
                      "\">EPUB</a></p>\n" + list,
                  bookHref(id) + "/search");
    return r;
  }
  if (tail == "epub" && p.size() == 3) return epub(c, std::nullopt);
  if (tail == "note" && (p.size() == 5 || p.size() == 6) && (p[4] == "epub" || p[4] == "attachment")) {
    const std::optional<std::size_t> entry = entryNumber(p[3]);
    if (!entry || !c.listed(*entry)) return ErrorPage(404);
    // An EPUB address with a sixth segment is 404.
    if (p[4] == "epub") return p.size() == 5 ? epub(c, *entry) : ErrorPage(404);
    const std::optional<std::size_t> number = p.size() == 6 ? entryNumber(p[5]) : std::nullopt;
    if (!number) return ErrorPage(404);
    const NoteNodeData data = toc.record(*entry);
    const BookNote note = ReadBookNote(c.file().archive(), data, NoteParts::Settings);
    // An attachment is sent only when the session may see the note's text.
    if (!c.textShown(note)) return ErrorPage(404);
    return attachmentDownload(c.file().archive(), data, *number);
  }
  if (tail == "note" && p.size() >= 4) {
    const std::optional<std::size_t> entry = entryNumber(p[3]);
    if (!entry || !c.listed(*entry)) return ErrorPage(404);
    const bool whole = p.size() == 4, css = p.size() == 5 && p[4] == "style.css";
    const std::optional<std::pair<std::size_t, std::string>> picture =
        p.size() == 6 && p[4] == "picture" ? pictureName(p[5]) : std::nullopt;
    if (!whole && !css && !picture) return ErrorPage(404);
    const std::string title(c.held->titles[*entry]);
    const NoteNodeData data = toc.record(*entry);
    const BookNote note = ReadBookNote(c.file().archive(), data, NoteParts::Settings);
    // Under noLocked a locked note is not found at all, even as a lock page.
    if (options_.noLocked && note.text.locked) return ErrorPage(404);
    const bool shown = c.textShown(note);
    // A note kept behind its password still has its page, with a lock; its sheet and pictures are
    // 404.
    if (!whole && !shown) return ErrorPage(404);
    const FirstEntries& first = *c.file().firstEntries();
    // Links to notes go to their first entry, and only when it is listed; otherwise the renderer
    // gets nothing.
    const NotePageOf pageOf = [&](const std::string& noteId) -> std::optional<std::string> {
      const std::optional<std::size_t> at = first.find(noteId);
      if (!at || !c.listed(*at)) return std::nullopt;
      return noteHref(id, *at);
    };
    // The page, its style sheet and its pictures come of one rendering: each is kept, for the
    // requests of the others that follow.
    const std::uint64_t generation = c.held->generation;
    const std::string n = std::to_string(*entry), viewer = "|" + c.viewerKey;
    NoteHtml html;
    std::shared_ptr<const KeptAnswer> wanted;
    // One rendering serves the page, its sheet and all its pictures: each is kept under the viewer
    // key for the requests that follow the page.
    if (shown) {
      html = RenderNote(c.file().archive(), data, noteHref(id, *entry), pageOf);
      Response sheet;
      sheet.contentType = "text/css; charset=utf-8";
      sheet.body = std::move(html.css);
      auto keptSheet = keepAnswer(std::move(sheet));
      cache_.put(id, generation, "c" + n + viewer, keptSheet);
      if (css) wanted = keptSheet;
      for (std::size_t k = 0; k < html.pictures.size(); ++k) {
        Response bytes;
        bytes.contentType = PictureType(html.pictures[k].extension);
        bytes.body = std::move(html.pictures[k].bytes);
        auto keptPicture = keepAnswer(std::move(bytes));
        const std::string name = std::to_string(k) + "." + html.pictures[k].extension;
        cache_.put(id, generation, "p" + n + "/" + name + viewer, keptPicture);
        // A picture must match both number and extension: asking for "2.jpg" when picture 2 is a
        // png gives 404.
        if (picture && picture->first == k && picture->second == html.pictures[k].extension) wanted = keptPicture;
      }
    }
    // A sheet or picture request is answered here and never builds the page.
    if (css || picture) return wanted ? answerWith(*wanted) : ErrorPage(404);
    std::string main = titlePath(c, *entry) + "<h1>" + HtmlEscape(title);
    if (shown) {
      main += "</h1>\n" + html.body;
    } else {
      main += " " + std::string(kLock) + "</h1>\n";
      // The form is offered unless the note is sealed and its entry is not itself locked.
      if (c.visibility().sealedNotes().count(note.text.id) == 0 || c.held->lockedEntry(*entry))
        main += lockForm(id, *entry, "Password");
    }
    std::optional<std::size_t> previous, next;
    // The nearest listed entry before this one; `i-- > 0` walks from entry - 1 down to 0 without
    // wrapping.
    for (std::size_t i = *entry; i-- > 0;)
      if (c.listed(i)) {
        previous = i;
        break;
      }
    for (std::size_t i = *entry + 1; i < toc.size(); ++i)
      if (c.listed(i)) {
        next = i;
        break;
      }
    main += "<nav class=\"steps\"><span>";
    if (previous)
      main += "<a rel=\"prev\" href=\"" + noteHref(id, *previous) + "\">\xE2\x86\x90 " +
              HtmlEscape(c.held->titles[*previous]) + "</a>";
    main += "</span><span>";
    if (next)
      main += "<a rel=\"next\" href=\"" + noteHref(id, *next) + "\">" + HtmlEscape(c.held->titles[*next]) +
              " \xE2\x86\x92</a>";
    main += "</span></nav>\n";
    // A note kept behind its password offers no EPUB of its branch: it would hold nothing of it.
    if (shown)
      main += "<p class=\"meta\"><a href=\"" + noteHref(id, *entry) + "/epub\" type=\"" + kEpubType +
              "\">EPUB of this branch</a></p>\n";
    Response r;
    // The note's own sheet is linked only when its text is shown.
    r.body = page(title, main, bookHref(id) + "/search", {}, shown ? noteHref(id, *entry) + "/style.css" : "");
    // The locked version is kept too; unlocking adds a password, which changes the viewer key, so
    // the session does not get the locked page again after unlocking.
    auto kept = keepAnswer(std::move(r));
    cache_.put(id, generation, "n" + n + viewer, kept);
    return answerWith(*kept);
  }
  if (tail == "search" && p.size() == 3) {
    // A search page without a query is not kept.
    if (q.empty()) return bookSearchPage(id, c.held->title, q, {});
    // The page is kept whole, as well as its hits for the search of every book.
    auto kept = keepAnswer(bookSearchPage(id, c.held->title, q, keptSearch(cache_, c, q, options_.searchLimit)->hits));
    // The key matches the one kept() builds: "S", the limit, the query, then the viewer key.
    cache_.put(id, c.held->generation, "S" + std::to_string(options_.searchLimit) + "|" + q + "|" + c.viewerKey, kept);
    return answerWith(*kept);
  }
  if (tail == "random" && p.size() == 3) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < toc.size(); ++i)
      if (c.listed(i) && !c.held->lockedEntry(i)) open.push_back(i);
    if (open.empty()) return redirect(bookHref(id));
    std::uint8_t bytes[4];
    RandomBytes(bytes, sizeof bytes);
    // Four random bytes make a 32-bit number; with 7 open entries, 100 picks entry open[2].
    const std::uint32_t pick = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                               (std::uint32_t{bytes[2]} << 8) | bytes[3];
    return redirect(noteHref(id, open[pick % open.size()]));
  }
  if (tail == "download" && p.size() == 3) {
    if (options_.noLocked) return ErrorPage(404);
    const int fd = ::open(c.held->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrorPage(404);
    // The FileBody owns the descriptor from here, so every early return closes it.
    FileBody body(fd, 0, 0);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ErrorPage(404);
    const FileIdentity identity{st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size),
                                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    // The file changed since the book was opened: its offset may no longer hold.
    if (!(identity == c.held->identity) || st.st_size < c.file().offset()) return ErrorPage(404);
    Response r;
    const auto offset = static_cast<std::uint64_t>(c.file().offset());
    // Only the bytes from the book's offset on are sent: an offset of 512 in a 10240-byte file
    // sends 9728 bytes.
    r.file = FileBody(body.release(), offset, static_cast<std::uint64_t>(st.st_size) - offset);
    r.contentType = kBookType;
    char tag[80];
    // The tag is the inode, size and modification time in hex, so any change to the file gives a
    // new one.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx\"", static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_size), static_cast<unsigned long long>(identity.mtimeNs));
    r.etag = tag;
    r.lastModified = st.st_mtim.tv_sec;
    const std::filesystem::path name(c.held->path);
    // The download is named after the file's stem with ".bbg".
    r.headers.emplace_back("Content-Disposition", AttachmentDisposition(name.stem().string() + ".bbg"));
    return r;
  }
  return ErrorPage(404);
}

}  // namespace brenquil::serve
