// The server started in this process over books the tool built, spoken to over a socket: what
// hostile requests get, that locked text never leaves it before its password is given, and
// HTTP as browsers and download managers use it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "base/png_encode.h"
#include "tests/archive/temp_folder.h"
#include "tests/serve/http_client.h"
#include "tests/serve/running_server.h"
#include "tests/support_source_tree.h"
#include "tests/tools/tool_runner.h"

namespace brenquil::test {
namespace {

namespace fs = std::filesystem;

// Text that only a password may show: locked notes' texts, and the titles and texts inside a
// locked branch and inside a book with a password.
const std::vector<std::string> kSecrets = {"zephyr", "quokka", "Inner chamber", "marmalade", "wombat", "Guarded room"};

// The tests number notes in toc.txt order, each child after its parent: 0 Open, 1 Child, 2 Vault,
// 3 Inner chamber, 4 Diary, 5 Roots. Titles and texts carry HTML so escaping can be checked.
// open.md links into the vault so the test can check that those links stay text.
const std::map<std::string, std::string> kOpenBook = {
    {"book.ini", "[Book]\nTitle=Served <i>book</i>\n"},
    {"toc.txt", "Open <b>bold</b> \"quoted\" = open.md\n"
                "  Child = child.md\n"
                "Vault = vault.md\n"
                "  Inner chamber = inner.md\n"
                "Diary = diary.md\n"
                "平方根 Roots = roots.md\n"},
    {"open.md", "Text with `<img src=x onerror=alert(1)>` and & ampersands.\n\nA second paragraph.\n\n"
                "[To the child](child.md), [to the vault](vault.md), [inward](inner.md).\n\n![a dot](dot.png)\n"},
    {"child.md", "A child note about teapots.\n"},
    {"vault.md", "---\npassword: vault pw\n---\nThe vault holds zephyr.\n"},
    {"inner.md", "Deep inside lives a quokka.\n"},
    {"diary.md", "---\npassword: diary pw\nattachments: jar.txt\n---\nToday: marmalade.\n"},
    {"jar.txt", "The marmalade jar.\n"},
    {"roots.md", "一个数的平方根。Roots of teapots.\n"},
};
// The password sits in book.ini, so every note of this book stays locked until that password is
// given; here there is only note 0.
const std::map<std::string, std::string> kGuardedBook = {
    {"book.ini", "[Book]\nTitle=Guarded\nPassword=book pw\n"},
    {"toc.txt", "Guarded room = room.md\n"},
    {"room.md", "A wombat sleeps here.\n"},
};

// A 2×2 PNG for notes that show a picture.
std::string Dot() {
  // Two by two pixels at four bytes each: 16 bytes, all 200.
  const std::vector<std::uint8_t> png = EncodePng(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 200)});
  return std::string(png.begin(), png.end());
}

// Builds `source` with the tool into the archive `out`. The picture is added to every source,
// whether or not a note shows it.
void Build(const std::map<std::string, std::string>& source, const std::string& out) {
  TempFolder src;
  src.writeAll(source);
  src.write("dot.png", Dot());
  const ToolResult built = RunTool({"build", src.path(), out, "-q"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
}

// Keeps only the name=value before the first ';', as a browser sends it back. With no Set-Cookie
// header the result is empty.
std::string Cookie(const HttpAnswer& answer) {
  const std::string set = answer.header("set-cookie");
  return set.substr(0, set.find(';'));
}

// One server serves every Served test, over the folder that holds both books. It and the folder
// are static pointers, made in SetUpTestSuite and freed in TearDownTestSuite.
class Served : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    Build(kOpenBook, folder_->path("open.bbg"));
    Build(kGuardedBook, folder_->path("guarded.bbg"));
    // Both books are built before the server starts, so they are in the folder when it opens.
    server_ = new RunningServer({folder_->path()});
    open_ = serve::Library::IdOf(folder_->path("open.bbg"));
    guarded_ = serve::Library::IdOf(folder_->path("guarded.bbg"));
  }
  static void TearDownTestSuite() {
    // The server goes first, so it stops before its files are removed.
    delete server_;
    delete folder_;
  }
  static std::uint16_t port() { return server_->port(); }

  static TempFolder* folder_;
  static RunningServer* server_;
  static std::string open_, guarded_;
};
TempFolder* Served::folder_ = nullptr;
RunningServer* Served::server_ = nullptr;
std::string Served::open_, Served::guarded_;

// A GET of `target` as it is, not a byte changed.
std::string Get(const std::string& target) {
  // Connection: close lets the exchange end when the server closes the connection.
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
}

TEST_F(Served, HostileRequestsAreEscapedRefusedOrTimedOut) {
  const std::string book = "/book/" + open_;
  // 64 KiB in one header's value, and below that 4000 short headers; the rows expect 431 for both.
  const std::string longHeader = "X-Long: " + std::string(64 * 1024, 'a') + "\r\n";
  const std::string form = "POST " + book +
                           "/unlock HTTP/1.1\r\nConnection: close\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n";
  std::string manyHeaders;
  for (int i = 0; i < 4000; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
  // The limits these rows hold the server to: a 5000-character query gets 414 while far under 64
  // KiB of headers. A form body of exactly 200000 bytes (9 for "password=" plus 199991) gets 413,
  // and so does a single chunk of 0x4000 = 16384 bytes. A Content-Length of 99999999999 must be
  // refused from the header alone, since its body never comes.
  const struct {
    const char* name;
    std::string request;                  // sent as it is
    std::set<int> status;                 // any of these; 0: closed without an answer
    std::vector<std::string> mustHave;    // in the body
    std::vector<std::string> mustNotHave;  // anywhere in what came back
  } rows[] = {
      {"script in the path", Get("/\"><svg onload=alert(1)>"), {400, 404}, {}, {"<svg"}},
      {"encoded script in the path", Get("/%22%3E%3Csvg%20onload%3Dalert(1)%3E"), {404}, {}, {"<svg", "onload"}},
      {"encoded script as a book", Get("/book/%22%3E%3Cimg%20src%3Dx%3E"), {404}, {}, {"<img"}},
      {"script in a note number", Get(book + "/note/%3Cimg%3E"), {404}, {}, {"<img"}},
      {"script in the search query", Get("/search?q=%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E"), {200},
       {"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"}, {"<img src=x"}},
      {"raw script in the search query", Get("/search?q=\"><script>alert(1)</script>"), {200, 400}, {},
       {"<script>alert"}},
      {"script in a book's search", Get(book + "/search?q=teapots%3Csvg/onload=alert(1)%3E"), {200},
       {"&lt;svg/onload=alert(1)&gt;"}, {"<svg"}},
      {"script in suggestions", Get("/api/suggest?q=%3C/script%3E%3Cscript%3E"), {200}, {"[]"},
       {"<script", "</script"}},
      {"script in a password form entry", Get(book + "/unlock?entry=%22%3E%3Cimg%3E"), {404}, {}, {"<img"}},
      {"a title and a text with HTML in them", Get(book + "/note/0"), {200},
       {"Open &lt;b&gt;bold&lt;/b&gt; &quot;quoted&quot;", "&lt;img src=x onerror=alert(1)&gt;", "&amp; ampersands"},
       {"<b>bold", "<img src=x"}},
      {"a book title with HTML", Get("/"), {200}, {"Served &lt;i&gt;book&lt;/i&gt;"}, {"<i>book"}},
      {"..", Get("/.."), {400}, {}, {}},
      {".. inside", Get(book + "/../../etc/passwd"), {400}, {}, {"root:"}},
      {"encoded ..", Get("/book/%2e%2e/%2e%2e/etc/passwd"), {400}, {}, {"root:"}},
      {"encoded .. in capitals", Get(book + "/%2E%2E"), {400}, {}, {}},
      {"an attachment named ../../x", Get(book + "/attachment/..%2F..%2Fx"), {400}, {}, {}},
      {"a note's attachment named ../../x", Get(book + "/note/0/attachment/..%2F..%2Fx"), {400}, {}, {}},
      {"a note's attachment named %2e%2e", Get(book + "/note/0/attachment/%2e%2e"), {400}, {}, {}},
      {"an encoded NUL", Get("/book/a%00b"), {400}, {}, {}},
      {"a broken escape", Get("/book/%zz"), {400}, {}, {}},
      {"an overlong header", "GET / HTTP/1.1\r\nHost: x\r\n" + longHeader + "\r\n", {431}, {}, {}},
      {"thousands of headers", "GET / HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n", {431}, {}, {}},
      {"a million-character query", Get("/search?q=" + std::string(1000000, 'a')), {414}, {}, {}},
      {"a query over the limit but within the headers' memory", Get("/search?q=" + std::string(5000, 'a')), {414},
       {}, {}},
      {"an overlong body", form + "Content-Length: 200000\r\n\r\npassword=" + std::string(200000 - 9, 'a'), {413},
       {}, {}},
      {"a body announced too large and never sent", form + "Content-Length: 99999999999\r\n\r\n", {413}, {}, {}},
      {"an overlong body in chunks",
       form + "Transfer-Encoding: chunked\r\n\r\n4000\r\n" + std::string(0x4000, 'a') + "\r\n0\r\n\r\n", {413}, {},
       {}},
      {"a body that is no form",
       "POST " + book + "/unlock HTTP/1.1\r\nConnection: close\r\nContent-Type: text/plain\r\n"
       "Content-Length: 10\r\n\r\npassword=x",
       {400}, {}, {}},
      {"a method the server has no use for", "PUT / HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
       {405}, {}, {}},
      {"a range beyond the file",
       "GET " + book + "/download HTTP/1.1\r\nRange: bytes=99999999-\r\nConnection: close\r\n\r\n", {416}, {}, {}},
      {"a note number beyond the book", Get(book + "/note/99999999"), {404}, {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpAnswer answer = Exchange(port(), row.request);
    EXPECT_TRUE(row.status.count(answer.status)) << answer.status << "\n" << answer.raw.substr(0, 300);
    for (const std::string& text : row.mustHave) EXPECT_NE(answer.body.find(text), std::string::npos) << text;
    for (const std::string& text : row.mustNotHave) EXPECT_EQ(answer.raw.find(text), std::string::npos) << text;
    // After each row the server must still answer an ordinary request, so no hostile request may
    // stop it or stall it.
    EXPECT_EQ(Fetch(port(), "/").status, 200) << "the server stopped answering";
  }
}

TEST_F(Served, ARequestThatNeverFinishesIsClosedWhileOthersAreAnswered) {
  std::optional<double> closedAfter;
  const auto tenSeconds = std::chrono::seconds(10);
  // A request line and one header, but never the blank line that ends the headers.
  std::thread slow([&] { closedAfter = SecondsUntilClosed(port(), "GET / HTTP/1.1\r\nHost: x\r\n", tenSeconds); });
  std::thread slower([&] {
    // A body announced as 100 bytes, of which only 4 are sent.
    SecondsUntilClosed(port(), "POST /book/x/unlock HTTP/1.1\r\nContent-Length: 100\r\n\r\npass", tenSeconds);
  });
  // These requests are answered while both stalled connections are still open, on a server that
  // Quick gives two threads.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Fetch(port(), "/book/" + open_).status, 200);
  slow.join();
  slower.join();
  // Only the first stalled connection's time is checked; an empty value means it was still open at
  // ten seconds.
  EXPECT_TRUE(closedAfter.has_value()) << "still open after 10 seconds";
}

// One connection kept open across requests: a keep-alive client, or one that sends slowly.
class Connection {
 public:
  // Connects to the loopback at `port`. If the socket or the connect fails, the object counts as
  // closed, and answer then gives 0.
  explicit Connection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) closed_ = true;
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void send(std::string_view bytes) {
    // MSG_NOSIGNAL stops a send to a connection the server has closed from raising SIGPIPE and
    // ending the test; a short or failed send counts as closed.
    if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) closed_ = true;
  }
  // Whether the server has closed the connection (nothing unread is waiting).
  bool closed() {
    pollfd p{fd_, POLLIN, 0};
    char c;
    // A zero-timeout poll. The connection counts as closed when it is readable and a 1-byte peek
    // gives 0 (end of file) or an error. Bytes waiting to be read leave it open, and once closed
    // it stays closed.
    if (!closed_ && ::poll(&p, 1, 0) > 0 && ::recv(fd_, &c, 1, MSG_PEEK) <= 0) closed_ = true;
    return closed_;
  }
  // The status of the next answer, read whole by its Content-Length; 0 when none came within
  // `timeout`.
  int answer(std::chrono::milliseconds timeout) {
    // Reads until the head's blank line plus as many body bytes as its Content-Length says. Bytes
    // past that answer are dropped with `in`, which works because each request is sent only after
    // the previous answer. An answer without Content-Length never counts as whole and gives 0.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string in;
    for (;;) {
      const std::size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string head = in.substr(0, end);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // 17 is the length of "\r\ncontent-length:", and stoul skips the spaces after it. For
        // "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello" the head ends at 34, so 34 + 4 + 5 =
        // 43 bytes make it whole. The status is then the three characters at 9, after "HTTP/1.1 ".
        const std::size_t length = head.find("\r\ncontent-length:");
        if (length != std::string::npos &&
            in.size() >= end + 4 + std::stoul(head.substr(length + 17)))
          return std::atoi(in.substr(9, 3).c_str());
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      char buffer[16384];
      // The poll waits only for the time left, so the whole answer must come within `timeout`,
      // however it is split.
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return 0;
      in.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  // fd_ is declared before closed_ and so is initialized first, which lets this read it.
  bool closed_ = fd_ < 0;
};

TEST_F(Served, RequestsDribbledPastTheirDeadlineAreClosedWhileAKeepAliveClientIsServed) {
  const serve::ServerOptions quick = RunningServer::Quick();
  // Often enough that the connection is never idle, so only the request's deadline can close it.
  const auto every = std::chrono::duration_cast<std::chrono::milliseconds>(quick.timeout) / 3;
  // With Quick's one-second idle timeout, `every` is about 333 ms, so the 100 bytes of `endless`
  // would take over 33 seconds. That is past this ten-second limit, while the two-second request
  // deadline should close each connection long before.
  const auto limit = std::chrono::seconds(10);
  const std::string endless(100, 'a');  // longer than a client sends at that pace within the limit
  const std::string whole = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string form = "POST /book/" + open_ +
                           "/unlock HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n";
  // Each row leaves a different part of a request unfinished. The forms announce 8000 bytes, or a
  // chunk of 0x1000 = 4096, so their bodies never end. The last row first gets an answer, so the
  // deadline must start again for the kept connection's next request.
  const struct {
    const char* name;
    std::string answered;  // a whole request sent first on the same connection, and answered
    std::string dribbled;  // then a byte every `every`
  } rows[] = {
      {"the request line", "", "GET /" + endless},
      {"the headers", "", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + endless},
      {"a form's body", "", form + "Content-Length: 8000\r\n\r\npassword=" + endless},
      {"a chunked body", "", form + "Transfer-Encoding: chunked\r\n\r\n1000\r\npassword=" + endless},
      {"the next request after an answer on a kept connection", whole,
       "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + endless},
  };
  constexpr std::size_t kRows = std::size(rows);
  std::vector<int> firstStatus(kRows, 0);
  // char rather than bool: std::vector<bool> packs bits, so threads writing neighbouring entries
  // would share bytes; each thread writes only its own index.
  std::vector<char> closed(kRows, 0);
  // Counts the dribbling clients still going, so the keep-alive loop below lasts at least as long
  // as they do.
  std::atomic<std::size_t> running = kRows;
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < kRows; ++i)
    clients.emplace_back([&, i] {
      Connection connection(port());
      if (!rows[i].answered.empty()) {
        connection.send(rows[i].answered);
        firstStatus[i] = connection.answer(limit);
      }
      const auto until = std::chrono::steady_clock::now() + limit;
      for (std::size_t at = 0; at < rows[i].dribbled.size() && std::chrono::steady_clock::now() < until; ++at) {
        connection.send(rows[i].dribbled.substr(at, 1));
        std::this_thread::sleep_for(every);
        // Checked after each byte, so a connection the server closed ends the dribble at once.
        if (connection.closed()) break;
      }
      closed[i] = connection.closed();
      --running;
    });

  // Meanwhile a keep-alive client sends whole requests, pausing well within the idle timeout
  // between them, for longer than one request's deadline: each answer starts the next one's time.
  Connection polite(port());
  // Twice the request deadline, four seconds with Quick, so the kept connection outlives one
  // deadline and must still be answered.
  const auto until = std::chrono::steady_clock::now() + 2 * quick.requestDeadline;
  for (int n = 0; running > 0 || std::chrono::steady_clock::now() < until; ++n) {
    polite.send(whole);
    const int status = polite.answer(limit);
    if (status != 200) {
      ADD_FAILURE() << "the keep-alive client's request " << n << " got " << status;
      break;
    }
    // About 166 ms, well inside the one-second idle timeout.
    std::this_thread::sleep_for(every / 2);
  }
  for (std::thread& client : clients) client.join();
  for (std::size_t i = 0; i < kRows; ++i) {
    SCOPED_TRACE(rows[i].name);
    // Rows that first sent a whole request must have had it answered with 200; the others read no
    // answer, so their entry stays 0.
    EXPECT_EQ(firstStatus[i], rows[i].answered.empty() ? 0 : 200);
    EXPECT_TRUE(closed[i]) << "still open after " << limit.count() << " seconds";
  }
}

// Every address a browser could reach, followed from the library and added to.
std::vector<std::string> Crawl(std::uint16_t port, const std::vector<std::string>& start, const std::string& cookie,
                               std::map<std::string, std::string>& pages) {
  // Breadth first, with `seen` keeping each address once and at most 2000 fetched. The returned
  // queue also holds addresses found past that cap; `pages` holds what each fetched address sent
  // back.
  std::vector<std::string> queue = start;
  std::set<std::string> seen(start.begin(), start.end());
  // Same-site addresses only: href or action values that start with '/'.
  static const std::regex link("(?:href|action)=\"(/[^\"]*)\"");
  for (std::size_t i = 0; i < queue.size() && i < 2000; ++i) {
    const HttpAnswer answer = Fetch(port, queue[i], cookie.empty() ? "" : "Cookie: " + cookie + "\r\n");
    pages[queue[i]] = answer.raw;
    // What a download packs is searched unpacked.
    if (answer.header("content-type") == "application/epub+zip") {
      const auto members = ZipMembers(answer.body);
      EXPECT_TRUE(members.has_value()) << queue[i] << " is no ZIP file";
      // An answer that is no ZIP file fails above and adds nothing here. Each member is appended
      // with its name, so a secret packed inside is still found.
      for (const auto& [name, bytes] : members.value_or(decltype(members)::value_type{}))
        pages[queue[i]] += "\n" + name + "\n" + bytes;
    }
    std::string target = answer.body;
    // A redirect's Location is followed as if it were a link, in place of the body.
    if (!answer.header("location").empty()) target = "href=\"" + answer.header("location") + "\"";
    for (std::sregex_iterator it(target.begin(), target.end(), link), end; it != end; ++it) {
      std::string next = (*it)[1];
      // Attributes write & as &amp;, so "/api/suggest?book=x&amp;q=y" is fetched as
      // "/api/suggest?book=x&q=y".
      for (std::size_t at; (at = next.find("&amp;")) != std::string::npos;) next.replace(at, 5, "&");
      if (seen.insert(next).second) queue.push_back(next);
    }
  }
  return queue;
}

// A query for a secret that finds it (the search folds case) without being it: the search field
// shows the query typed.
std::string Query(const std::string& secret) {
  // The first word in capitals: "Inner chamber" gives "INNER", "zephyr" gives "ZEPHYR". The echoed
  // query then never holds a secret as written, so only a real match could show one.
  std::string q = secret.substr(0, secret.find(' '));
  for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return q;
}

std::vector<std::string> Probes(const std::string& open, const std::string& guarded) {
  // Note numbers 0 to 7 reach past the open book's six notes and the guarded book's one. /random
  // is asked twelve times, as each asking is followed on its own. Suggestions are asked with two
  // letters within a book, and with one letter or the whole word across books.
  std::vector<std::string> probes = {"/", "/opds"};
  for (const std::string& id : {open, guarded}) {
    const std::string book = "/book/" + id;
    for (int n = 0; n < 8; ++n) {
      probes.push_back(book + "/note/" + std::to_string(n));
      probes.push_back(book + "/note/" + std::to_string(n) + "/style.css");
      probes.push_back(book + "/note/" + std::to_string(n) + "/picture/0.png");
      probes.push_back(book + "/unlock?entry=" + std::to_string(n));
    }
    for (int n = 0; n < 12; ++n) probes.push_back(book + "/random");
    probes.push_back(book + "/download");
    probes.push_back(book + "/epub");
    for (int n = 0; n < 8; ++n) {
      probes.push_back(book + "/note/" + std::to_string(n) + "/epub");
      probes.push_back(book + "/note/" + std::to_string(n) + "/attachment/0");
    }
    for (const std::string& secret : kSecrets) {
      const std::string q = Query(secret);
      probes.push_back(book + "/search?q=" + q);
      probes.push_back("/api/suggest?book=" + id + "&q=" + q.substr(0, 2));
    }
  }
  for (const std::string& secret : kSecrets) {
    const std::string q = Query(secret);
    probes.push_back("/search?q=" + q);
    probes.push_back("/api/suggest?q=" + q);
    probes.push_back("/api/suggest?q=" + q.substr(0, 1));
  }
  return probes;
}

void ExpectNoSecret(const std::map<std::string, std::string>& pages, const std::vector<std::string>& secrets) {
  // An exact, case-sensitive search of every raw answer, headers included; this is why Query asks
  // in capitals.
  for (const auto& [target, raw] : pages)
    for (const std::string& secret : secrets)
      EXPECT_EQ(raw.find(secret), std::string::npos) << secret << " in " << target;
}

TEST_F(Served, LockedTextIsNeverServedUntilItsPasswordIsGiven) {
  std::map<std::string, std::string> pages;
  // More than 100 addresses shows the crawl got through the books instead of stopping at its
  // start.
  const std::vector<std::string> crawled = Crawl(port(), Probes(open_, guarded_), "", pages);
  EXPECT_GT(crawled.size(), 100u);
  ExpectNoSecret(pages, kSecrets);
  // The locked entries show their titles and a form; nothing inside them is linked.
  EXPECT_NE(pages["/book/" + open_].find("Vault"), std::string::npos);
  EXPECT_NE(pages["/book/" + open_].find("Diary"), std::string::npos);
  // Note 2 is the vault; unopened, its page holds the password form.
  EXPECT_NE(pages["/book/" + open_ + "/note/2"].find("name=\"password\""), std::string::npos);

  // A wrong password is refused and remembered nowhere.
  const HttpAnswer wrong = Post(port(), "/book/" + open_ + "/unlock", "entry=2&password=nope");
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(wrong.header("set-cookie"), "");

  // The vault's password opens its branch for this browser only.
  const HttpAnswer vault = Post(port(), "/book/" + open_ + "/unlock", "entry=2&password=vault+pw");
  // The 303 sends the browser on, and the session travels only in the cookie, whose attributes are
  // checked below.
  ASSERT_EQ(vault.status, 303);
  const std::string cookie = Cookie(vault);
  for (const char* part : {"HttpOnly", "SameSite=Strict", "Path=/", "Max-Age="})
    EXPECT_NE(vault.header("set-cookie").find(part), std::string::npos) << part;
  const std::string withCookie = "Cookie: " + cookie + "\r\n";
  EXPECT_NE(Fetch(port(), "/book/" + open_ + "/note/2", withCookie).body.find("zephyr"), std::string::npos);
  // Note 3 lies inside the vault's branch, so the vault's password shows it too, while the diary,
  // note 4, stays locked.
  EXPECT_NE(Fetch(port(), "/book/" + open_ + "/note/3", withCookie).body.find("quokka"), std::string::npos);
  EXPECT_NE(Fetch(port(), "/book/" + open_ + "/search?q=quokka", withCookie).body.find("<mark>quokka</mark>"),
            std::string::npos);
  EXPECT_NE(Fetch(port(), "/api/suggest?q=Inner", withCookie).body.find("Inner chamber"), std::string::npos);
  EXPECT_EQ(Fetch(port(), "/book/" + open_ + "/note/4", withCookie).body.find("marmalade"), std::string::npos);

  // The diary and the guarded book, in the same session.
  const HttpAnswer diary = Post(port(), "/book/" + open_ + "/unlock", "entry=4&password=diary+pw", withCookie);
  ASSERT_EQ(diary.status, 303);
  // Unlocking with a cookie keeps the same session: the new Set-Cookie starts with the same
  // name=value.
  EXPECT_EQ(diary.header("set-cookie").substr(0, cookie.size()), cookie);
  EXPECT_NE(Fetch(port(), "/search?q=marmalade", withCookie).body.find("<mark>marmalade</mark>"), std::string::npos);
  EXPECT_EQ(Fetch(port(), "/book/" + open_ + "/note/4/attachment/0", withCookie).body, "The marmalade jar.\n");
  // With no entry, the guarded book's password opens the whole book, here and in its EPUB.
  ASSERT_EQ(Post(port(), "/book/" + guarded_ + "/unlock", "password=book+pw", withCookie).status, 303);
  EXPECT_NE(Fetch(port(), "/book/" + guarded_ + "/note/0", withCookie).body.find("wombat"), std::string::npos);
  const auto guardedEpub = ZipMembers(Fetch(port(), "/book/" + guarded_ + "/epub", withCookie).body);
  ASSERT_TRUE(guardedEpub.has_value());
  std::string packed;
  for (const auto& member : *guardedEpub) packed += member.second;
  EXPECT_NE(packed.find("wombat"), std::string::npos);

  // Another browser still sees nothing, and neither does a forged cookie.
  std::map<std::string, std::string> again;
  // A cookie of the right shape that names no session opened by a password.
  Crawl(port(), Probes(open_, guarded_), "brenquil_session=0123456789abcdef0123456789abcdef", again);
  ExpectNoSecret(again, kSecrets);
}

// The server keeps what it made for a session: for the next one that may see the same. What a
// password showed is kept too, and must reach only sessions that gave that password.
TEST_F(Served, WhatIsKeptForAnUnlockedSessionReachesNoSessionWithoutItsPassword) {
  const std::string book = "/book/" + open_;
  const auto unlock = [&](const std::string& form) {
    const HttpAnswer answer = Post(port(), book + "/unlock", form);
    EXPECT_EQ(answer.status, 303);
    return "Cookie: " + Cookie(answer) + "\r\n";
  };
  // Each unlock posts without a cookie. So vault and sameVault are two sessions that gave the same
  // password, and diary is one that gave another password.
  const std::string vault = unlock("entry=2&password=vault+pw"), sameVault = unlock("entry=2&password=vault+pw");
  const std::string diary = unlock("entry=4&password=diary+pw");
  const struct {
    std::string target, secret;  // secret "": the target is the note's style sheet, 404 unless shown
  } rows[] = {
      {book + "/note/2", "zephyr"},
      {book + "/note/3", "quokka"},
      {book + "/note/2/style.css", ""},
      {book + "/search?q=" + Query("quokka"), "quokka"},  // the field shows the query: QUOKKA
      {"/search?q=" + Query("zephyr"), "zephyr"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    // Fetched twice in one session, made and then kept; the two must agree in body and tag.
    const HttpAnswer made = Fetch(port(), row.target, vault), kept = Fetch(port(), row.target, vault);
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(kept.body, made.body);
    EXPECT_EQ(kept.header("etag"), made.header("etag"));
    EXPECT_NE(made.body.find(row.secret), std::string::npos);
    // The same password in another browser: the same page.
    EXPECT_EQ(Fetch(port(), row.target, sameVault).body, made.body);
    // No password, another note's password, a forged session: nothing of it.
    for (const std::string& other :
         {std::string(), diary, std::string("Cookie: brenquil_session=0123456789abcdef0123456789abcdef\r\n")}) {
      const HttpAnswer answer = Fetch(port(), row.target, other);
      // The style sheet row has no text to look for, so only a 404 shows that it stayed locked.
      if (row.secret.empty()) {
        EXPECT_EQ(answer.status, 404);
        continue;
      }
      for (const std::string& secret : kSecrets) EXPECT_EQ(answer.raw.find(secret), std::string::npos) << secret;
    }
  }
}

TEST_F(Served, AKeptPageAnswersAsTheMadeOneWithTagsAndGzip) {
  // Note 5, 平方根 Roots, is not locked, so it needs no session.
  const std::string note = "/book/" + open_ + "/note/5";
  const HttpAnswer made = Fetch(port(), note);
  ASSERT_EQ(made.status, 200);
  const HttpAnswer zipped = Fetch(port(), note, "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(zipped.header("content-encoding"), "gzip");
  EXPECT_EQ(Gunzip(zipped.body), made.body);
  // Each tag matches only its own encoding: the plain tag gives 304 without gzip, and the gzip tag
  // gives 304 with it.
  EXPECT_EQ(Fetch(port(), note, "If-None-Match: " + made.header("etag") + "\r\n").status, 304);
  EXPECT_EQ(Fetch(port(), note, "Accept-Encoding: gzip\r\nIf-None-Match: " + zipped.header("etag") + "\r\n").status,
            304);
  const HttpAnswer head = Fetch(port(), note, "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  // HEAD sends no body, but the same length the GET's body had.
  EXPECT_EQ(head.header("content-length"), std::to_string(made.body.size()));
}

TEST_F(Served, ANotePageCarriesItsLinksPicturesAndStyles) {
  const std::string note = "/book/" + open_ + "/note/0";
  const HttpAnswer page = Fetch(port(), note);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("href=\"" + note + "/style.css\""), std::string::npos);
  EXPECT_NE(page.body.find("href=\"/book/" + open_ + "/note/1\""), std::string::npos);  // the child
  EXPECT_NE(page.body.find("href=\"/book/" + open_ + "/note/2\""), std::string::npos);  // the vault's lock page
  // inner.md sits inside the vault, so open.md's link to it is shown as plain text with its words
  // kept.
  EXPECT_EQ(page.body.find("href=\"/book/" + open_ + "/note/3"), std::string::npos);      // inside the vault: text
  EXPECT_NE(page.body.find("inward"), std::string::npos);
  ASSERT_NE(page.body.find("src=\"" + note + "/picture/0.png\""), std::string::npos) << page.body;
  const HttpAnswer picture = Fetch(port(), note + "/picture/0.png");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.header("content-type"), "image/png");
  EXPECT_EQ(picture.body, Dot());
  const HttpAnswer css = Fetch(port(), note + "/style.css");
  EXPECT_EQ(css.header("content-type"), "text/css; charset=utf-8");
  EXPECT_NE(css.body.find(".bq-note"), std::string::npos);
  // Only picture 0 as .png exists; other numbers, extensions and parts give 404.
  for (const char* missing : {"/picture/1.png", "/picture/0.jpg", "/picture/x", "/other"})
    EXPECT_EQ(Fetch(port(), note + missing).status, 404) << missing;
  // A locked note's parts are as locked as its page.
  EXPECT_EQ(Fetch(port(), "/book/" + open_ + "/note/2/style.css").status, 404);
}

TEST_F(Served, HttpHeadersTagsRangesAndGzip) {
  const std::string book = "/book/" + open_;
  const HttpAnswer page = Fetch(port(), book);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.header("content-security-policy"),
            "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
            "frame-ancestors 'none'");
  EXPECT_EQ(page.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(page.header("referrer-policy"), "no-referrer");
  ASSERT_NE(page.header("etag"), "");
  // A matching tag gives 304, any other tag the full page.
  EXPECT_EQ(Fetch(port(), book, "If-None-Match: " + page.header("etag") + "\r\n").status, 304);
  EXPECT_EQ(Fetch(port(), book, "If-None-Match: \"other\"\r\n").status, 200);

  const HttpAnswer zipped = Fetch(port(), book, "Accept-Encoding: gzip, deflate\r\n");
  EXPECT_EQ(zipped.header("content-encoding"), "gzip");
  EXPECT_EQ(Gunzip(zipped.body), page.body);
  EXPECT_NE(zipped.header("etag"), page.header("etag"));
  EXPECT_EQ(Fetch(port(), book, "Accept-Encoding: gzip\r\nIf-None-Match: " + zipped.header("etag") + "\r\n").status,
            304);
  // q=0 declines gzip, so the plain body comes back.
  EXPECT_EQ(Fetch(port(), book, "Accept-Encoding: gzip;q=0\r\n").header("content-encoding"), "");

  const std::string file = folder_->read("open.bbg");
  const HttpAnswer whole = Fetch(port(), book + "/download");
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, file);
  EXPECT_EQ(whole.header("content-disposition"), "attachment; filename=\"open.bbg\"; filename*=UTF-8''open.bbg");
  EXPECT_EQ(whole.header("accept-ranges"), "bytes");
  EXPECT_EQ(whole.header("content-encoding"), "");
  // Bounds are inclusive, so 10-29 is 20 bytes from offset 10; "-5" below means the last five
  // bytes.
  const HttpAnswer part = Fetch(port(), book + "/download", "Range: bytes=10-29\r\n");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, file.substr(10, 20));
  EXPECT_EQ(part.header("content-range"), "bytes 10-29/" + std::to_string(file.size()));
  EXPECT_EQ(Fetch(port(), book + "/download", "Range: bytes=-5\r\n").body, file.substr(file.size() - 5));
  // A stale If-Range voids the range, so the whole file comes with 200.
  EXPECT_EQ(Fetch(port(), book + "/download", "Range: bytes=0-1\r\nIf-Range: \"stale\"\r\n").status, 200);
  EXPECT_EQ(Fetch(port(), book + "/download", "If-None-Match: " + whole.header("etag") + "\r\n").status, 304);
  EXPECT_EQ(Fetch(port(), book + "/download", "If-Modified-Since: " + whole.header("last-modified") + "\r\n").status,
            304);
  const HttpAnswer head = Fetch(port(), book + "/download", "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.header("content-length"), std::to_string(file.size()));

  // A book with a password is downloaded only with it.
  EXPECT_EQ(Fetch(port(), "/book/" + guarded_ + "/download").status, 403);
  const HttpAnswer json = Fetch(port(), "/api/suggest?q=%E5%B9%B3");  // 平
  EXPECT_EQ(json.header("content-type"), "application/json; charset=utf-8");
  EXPECT_NE(json.body.find("平方根 Roots"), std::string::npos);
  const HttpAnswer random = Fetch(port(), book + "/random");
  // no-store keeps the redirect from being reused, so each request is sent on by the server.
  EXPECT_EQ(random.status, 303);
  EXPECT_EQ(random.header("cache-control"), "no-store");
}

TEST_F(Served, ThreadsSharingTheBooksAnswerAsOneDoes) {
  const std::vector<std::string> targets = {
      "/book/" + open_ + "/note/0", "/book/" + open_ + "/search?q=teapots", "/api/suggest?q=Ch",
      "/search?q=teapots",          "/book/" + open_,                       "/book/" + guarded_ + "/note/0",
      "/book/" + open_ + "/note/5", "/opds",
  };
  std::map<std::string, std::string> alone;
  // Answers fetched one at a time are what the concurrent ones must equal.
  for (const std::string& target : targets) alone[target] = Fetch(port(), target).body;
  std::vector<std::thread> threads;
  std::atomic<int> differing{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 12; ++i) {
        // (t + i) % 8 starts each thread at a different target, so the threads ask for different
        // pages side by side.
        const std::string& target = targets[static_cast<std::size_t>(t + i) % targets.size()];
        if (Fetch(port(), target).body != alone[target]) ++differing;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differing, 0);
}

// xmllint's verdict on `xml` against the catalog schema of tests/serve/data: "" when valid.
std::string CatalogProblems(const std::string& xml) {
  // Writes the feed into a temporary folder and runs xmllint through the shell, with its messages
  // sent to a file that is read back only on failure.
  TempFolder dir;
  dir.write("feed.xml", xml);
  const std::string command = "xmllint --noout --relaxng '" + std::string(BRENQUIL_TEST_DATA) +
                              "/serve/data/opds-catalog.rng' '" + dir.path("feed.xml") + "' > '" + dir.path("out") +
                              "' 2>&1";
  return std::system(command.c_str()) == 0 ? "" : dir.read("out") + "(exit non-zero)";
}

TEST_F(Served, TheCatalogIsAValidOpdsFeedOfTheBooksWithoutPassword) {
  if (!HaveTool("xmllint")) GTEST_SKIP() << "no xmllint";
  const HttpAnswer feed = Fetch(port(), "/opds");
  ASSERT_EQ(feed.status, 200);
  EXPECT_EQ(feed.header("content-type"), "application/atom+xml;profile=opds-catalog;kind=acquisition");
  EXPECT_EQ(CatalogProblems(feed.body), "");
  EXPECT_NE(feed.body.find("<title>Served &lt;i&gt;book&lt;/i&gt;</title>"), std::string::npos);
  for (const std::string& link : {"type=\"application/epub+zip\" href=\"/book/" + open_ + "/epub\"/>",
                                 "type=\"application/x-brenquil-book\" href=\"/book/" + open_ + "/download\"/>"})
    EXPECT_NE(feed.body.find("<link rel=\"http://opds-spec.org/acquisition\" " + link), std::string::npos) << link;
  EXPECT_EQ(Fetch(port(), "/book/" + open_ + "/epub").header("content-type"), "application/epub+zip");
  // The guarded book has a password, so the feed must not list it.
  EXPECT_EQ(feed.body.find("Guarded"), std::string::npos);
  EXPECT_EQ(Fetch(port(), "/book/" + open_ + "/download").header("content-type"), "application/x-brenquil-book");
  // The schema is not a formality: a feed that breaks one of its rules fails it.
  const struct {
    const char* name;
    std::string from, to;
  } broken[] = {
      {"an entry without its id", "<id>urn:brenquil:book:", "<ident>urn:brenquil:book:"},
      {"a date that is no date", "<updated>", "<updated>yesterday"},
      {"a link without type", "<link rel=\"alternate\" type=\"text/html\"", "<link rel=\"alternate\""},
      {"a feed without author", "<author><name>brenquil-book serve</name></author>", ""},
  };
  // Each broken copy changes the first match of `from`. The ASSERT makes sure that match exists,
  // so no row checks an unchanged feed.
  for (const auto& row : broken) {
    std::string xml = feed.body;
    const std::size_t at = xml.find(row.from);
    ASSERT_NE(at, std::string::npos) << row.name;
    xml.replace(at, row.from.size(), row.to);
    EXPECT_NE(CatalogProblems(xml), "") << row.name;
  }
}

TEST(ServedFolder, BooksAddedReplacedAndRemovedAreSeen) {
  TempFolder folder;
  // At first the folder holds only a book titled Guarded, so "Served" must be absent.
  Build(kGuardedBook, folder.path("other.src.bbg"));
  RunningServer server({folder.path()});
  const auto library = [&] { return Fetch(server.port(), "/").body; };
  EXPECT_EQ(library().find("Served"), std::string::npos);

  // Added while the server runs, the book must show up without a restart.
  Build(kOpenBook, folder.path("a.bbg"));
  EXPECT_NE(library().find("Served &lt;i&gt;book"), std::string::npos);
  const std::string a = "/book/" + serve::Library::IdOf(folder.path("a.bbg"));
  EXPECT_EQ(Fetch(server.port(), a + "/note/1").status, 200);

  // Replaced by another book under the same name: opened again.
  auto other = kOpenBook;
  other["book.ini"] = "[Book]\nTitle=Replaced\n";
  Build(other, folder.path("b.tmp"));
  // Renamed over a.bbg, it keeps the path and id but is another book.
  fs::rename(folder.path("b.tmp"), folder.path("a.bbg"));
  EXPECT_NE(Fetch(server.port(), a).body.find("Replaced"), std::string::npos);

  fs::remove(folder.path("a.bbg"));
  EXPECT_EQ(Fetch(server.port(), a).status, 404);
  EXPECT_EQ(Fetch(server.port(), a + "/download").status, 404);
  EXPECT_EQ(library().find("Replaced"), std::string::npos);
  // Not a book at all: left out, never a failure.
  folder.write("broken.bbg", "not an archive");
  // A file that is no archive is left out of the library, which still answers 200.
  EXPECT_EQ(Fetch(server.port(), "/").status, 200);
  EXPECT_EQ(Fetch(server.port(), "/book/" + serve::Library::IdOf(folder.path("broken.bbg"))).status, 404);

  // A book named as well as found in its folder is served once.
  RunningServer twice({folder.path() + "/", folder.path() + "/./other.src.bbg"});
  const std::string page = Fetch(twice.port(), "/").body;
  // find equal to rfind means at most one "Guarded"; the next check rules out none.
  EXPECT_EQ(page.find("Guarded"), page.rfind("Guarded"));
  EXPECT_NE(page.find("Guarded"), std::string::npos);
}

// What was kept of a book is not answered once its file is replaced, however it is replaced.
TEST(ServedFolder, ABookReplacedOnDiskAnswersWithItsNewText) {
  const auto source = [](const std::string& text) {
    return std::map<std::string, std::string>{{"book.ini", "[Book]\nTitle=Changing\n"},
                                              {"toc.txt", "Only = only.md\n"},
                                              {"only.md", text + "\n"}};
  };
  const struct {
    const char* name;
    bool inPlace;  // written over the same file, else renamed over it
  } ways[] = {{"renamed over it", false}, {"written in place", true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    TempFolder folder;
    Build(source("Walruses doze on the ice."), folder.path("book.bbg"));
    RunningServer server({folder.path("book.bbg")});
    const std::string book = "/book/" + serve::Library::IdOf(folder.path("book.bbg"));
    const std::vector<std::string> targets = {book + "/note/0", book + "/search?q=walruses", "/search?q=walruses",
                                              book + "/search?q=narwhals"};
    // The first round makes each answer and the second is served from what was kept, so the
    // replacement below has to get past kept answers.
    for (int twice = 0; twice < 2; ++twice)  // made, then kept
      for (const std::string& target : targets) ASSERT_EQ(Fetch(server.port(), target).status, 200);
    ASSERT_NE(Fetch(server.port(), book + "/note/0").body.find("Walruses"), std::string::npos);

    Build(source("A herd of narwhals passes by, far out at sea."), folder.path("new.tmp"));
    if (way.inPlace) {
      // Written in place: the same file rewritten, its name unchanged.
      folder.write("book.bbg", folder.read("new.tmp"));
      fs::remove(folder.path("new.tmp"));
    } else {
      fs::rename(folder.path("new.tmp"), folder.path("book.bbg"));
    }
    const std::string page = Fetch(server.port(), book + "/note/0").body;
    EXPECT_NE(page.find("narwhals"), std::string::npos);
    EXPECT_EQ(page.find("Walruses"), std::string::npos);
    // The old word must be found nowhere any more, through the book's search or across books.
    for (const std::string& target : {book + "/search?q=walruses", std::string("/search?q=walruses")})
      EXPECT_NE(Fetch(server.port(), target).body.find("Nothing found"), std::string::npos) << target;
    EXPECT_NE(Fetch(server.port(), book + "/search?q=narwhals").body.find("<mark>narwhals</mark>"), std::string::npos);
  }
}

TEST(ServedFolder, AReaderCopyIsServedAsTheBookItCarries) {
  TempFolder folder;
  Build(kGuardedBook, folder.path("alone.bbg"));
  // A program whose offset field lies in its DOS stub, with the book bound behind it.
  std::string program(512, '\0');
  program[0] = 'M', program[1] = 'Z', program[0x3C] = static_cast<char>(0x80);
  folder.write("program.exe", program);
  // bind joins program.exe and alone.bbg into `reader`. Both inputs are then removed, leaving
  // reader as the folder's only file, and alone.bbg's bytes are kept to compare with the download.
  ASSERT_EQ(RunTool({"bind", folder.path("program.exe"), folder.path("alone.bbg"), folder.path("reader")}).exitCode, 0);
  fs::remove(folder.path("program.exe"));
  const std::string book = folder.read("alone.bbg");
  fs::remove(folder.path("alone.bbg"));
  RunningServer server({folder.path()});
  const std::string id = serve::Library::IdOf(folder.path("reader"));
  EXPECT_NE(Fetch(server.port(), "/").body.find("/book/" + id), std::string::npos);
  const HttpAnswer unlocked = Post(server.port(), "/book/" + id + "/unlock", "password=book+pw");
  ASSERT_EQ(unlocked.status, 303);
  const HttpAnswer download = Fetch(server.port(), "/book/" + id + "/download", "Cookie: " + Cookie(unlocked) + "\r\n");
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, book);
  // The download is the bound book's bytes, named after the reader with .bbg added.
  EXPECT_EQ(download.header("content-disposition"), "attachment; filename=\"reader.bbg\"; filename*=UTF-8''reader.bbg");
}

TEST(ServedPasswords, WrongPasswordsFromOneAddressAreStoppedForAMinute) {
  TempFolder folder;
  Build(kOpenBook, folder.path("open.bbg"));
  // Three wrong tries are allowed, then that address is stopped.
  RunningServer server({folder.path("open.bbg")}, serve::SiteOptions{.passwordTries = 3});
  const std::string unlock = "/book/" + serve::Library::IdOf(folder.path("open.bbg")) + "/unlock";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Post(server.port(), unlock, "entry=2&password=guess" + std::to_string(i)).status, 403);
  // The right one too, now: a guesser cannot tell it from a wrong one.
  const HttpAnswer stopped = Post(server.port(), unlock, "entry=2&password=vault+pw");
  // 429 with no cookie, even for the right password.
  EXPECT_EQ(stopped.status, 429);
  EXPECT_EQ(stopped.header("set-cookie"), "");
  EXPECT_EQ(Fetch(server.port(), "/").status, 200);  // everything else still answers
}

TEST(ServedWithoutLocked, NoLockedEntryAppearsAtAll) {
  TempFolder folder;
  Build(kOpenBook, folder.path("open.bbg"));
  RunningServer server({folder.path("open.bbg")}, serve::SiteOptions{.noLocked = true});
  const std::string id = serve::Library::IdOf(folder.path("open.bbg"));
  std::map<std::string, std::string> pages;
  // The same book is passed for both of the ids Probes takes.
  Crawl(server.port(), Probes(id, id), "", pages);
  // Not even the locked entries' titles, or a link to download the whole file, may appear.
  ExpectNoSecret(pages, {"Vault", "Diary", "zephyr", "quokka", "Inner chamber", "marmalade", "/download"});
  EXPECT_NE(pages["/book/" + id].find("Child"), std::string::npos);
  // No password opens one either.
  const HttpAnswer tried = Post(server.port(), "/book/" + id + "/unlock", "entry=2&password=vault+pw");
  // 404, with no cookie: with locked entries left out, unlocking does not exist.
  EXPECT_EQ(tried.status, 404);
  EXPECT_EQ(tried.header("set-cookie"), "");
}

TEST(ServedAddress, OnTheLoopbackOnlyLoopbackNamesAreAnswered) {
  TempFolder folder;
  Build(kGuardedBook, folder.path("g.bbg"));
  RunningServer server({folder.path()}, serve::SiteOptions{.hosts = serve::HostsFor("127.0.0.1")});
  const std::string port = std::to_string(server.port());
  const struct {
    std::string host;
    int status;
  } rows[] = {
      {"Host: 127.0.0.1:" + port + "\r\n", 200},
      {"Host: localhost:" + port + "\r\n", 200},
      {"Host: LOCALHOST\r\n", 200},
      {"Host: [::1]:" + port + "\r\n", 200},
      {"Host: books.attacker.example:" + port + "\r\n", 421},
      {"Host: 127.0.0.1.attacker.example\r\n", 421},
      {"", 421},
  };
  // The empty row sends no Host header at all, and that is refused too.
  for (const auto& row : rows) {
    const HttpAnswer answer = Exchange(server.port(), "GET / HTTP/1.1\r\n" + row.host + "Connection: close\r\n\r\n");
    EXPECT_EQ(answer.status, row.status) << row.host;
    if (row.status != 200) {
      EXPECT_EQ(answer.body.find("Guarded"), std::string::npos);
    }
  }
  // For a wildcard or a network address, HostsFor gives an empty set.
  EXPECT_TRUE(serve::HostsFor("0.0.0.0").empty());
  EXPECT_TRUE(serve::HostsFor("192.168.1.20").empty());
}

TEST(ServedAddress, IPv6LoopbackAndStopJoinsEverything) {
  TempFolder folder;
  Build(kGuardedBook, folder.path("g.bbg"));
  serve::ServerOptions options = RunningServer::Quick();
  options.address = "::1";
  std::unique_ptr<RunningServer> server;
  // Without an IPv6 loopback the constructor throws, and the test is skipped instead of failed.
  try {
    server = std::make_unique<RunningServer>(std::vector<std::string>{folder.path()}, serve::SiteOptions{}, options);
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
  }
  EXPECT_GT(server->port(), 0);
  server->stop();
  options.address = "localhost";  // a name, not an address
  // A host name rather than an address is refused by the constructor with runtime_error.
  EXPECT_THROW(RunningServer({folder.path()}, serve::SiteOptions{}, options), std::runtime_error);
}

}  // namespace
}  // namespace brenquil::test
