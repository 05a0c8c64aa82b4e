/*
 * Reads and writes a book's reading state as a line-based text file with a header line, key=value
 * lines and a closing "end". DecodeBookState rejects anything EncodeBookState would not produce or
 * that breaks the limits. ReadingStateStore keeps one file per book key in a private folder. save
 * writes a temporary file, syncs it and renames it over the target; load reads with a size cap and
 * treats every bad file as absent; forgetAll removes only names save makes.
 */
#include "reading/core/reading_state.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "archive/unique_fd.h"

namespace brenquil {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "brenquil-reading-state 1";
constexpr std::string_view kClosing = "end";
constexpr std::string_view kStateSuffix = ".state";
constexpr std::string_view kTempMark = ".tmp-";  // mkstemp's six characters follow
constexpr char kHex[] = "0123456789abcdef";

// Only bytes below 0x20 and DEL count as control. Bytes from 0x80 upward pass through, so UTF-8
// titles stay readable.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Backslash, line breaks and tab are always escaped. A raw tab or newline therefore never occurs
// inside a value, which keeps the line split and the bookmark tab separator unambiguous. Byte
// 0x01, for example, becomes "\x01".
void AppendEscaped(std::string& out, std::string_view value) {
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (IsControl(c)) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
}

// Accepts upper case too, though the writer only emits lower case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes `value` stands for; nothing for an unknown or cut escape or a raw control character
// (the writer escapes every one).
std::optional<std::string> Unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (IsControl(static_cast<unsigned char>(c))) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Two characters must follow the 'x'. For "\x4", i is 1 and the size is 3, so i + 2 = 3
        // fails.
        if (i + 2 >= value.size()) return std::nullopt;
        const int hi = HexDigit(value[i + 1]), lo = HexDigit(value[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// The whole text must be a number. from_chars takes a leading '-' but no '+' or spaces, and an
// out-of-range value gives an error instead of wrapping.
std::optional<int> ParsedInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Returns the first limit broken, or nothing. Decoding applies it to every file read and
// BookStateProblem applies it before saving, so both sides agree.
std::optional<std::string> LimitProblem(const BookState& state) {
  if (state.scroll < 0) return "the scroll offset is negative";
  if (state.zoomPercent < kMinZoomPercent || state.zoomPercent > kMaxZoomPercent)
    return "the zoom is outside " + std::to_string(kMinZoomPercent) + "-" + std::to_string(kMaxZoomPercent) + "%";
  if (state.bookmarks.size() > kMaxBookmarks)
    return "more than " + std::to_string(kMaxBookmarks) + " bookmarks";
  for (const Bookmark& b : state.bookmarks)
    if (b.noteId.empty()) return "a bookmark has no NoteId";
  return std::nullopt;
}

std::string StateFileName(std::string_view key) { return std::string(key) + std::string(kStateSuffix); }

// A name save() gives a file: "<key>.state", or the temporary "<key>.state.tmp-XXXXXX".
bool IsOwnFileName(std::string_view name) {
  // The part before the first dot must be a valid key, so "abc.state" matches but a name that only
  // ends in ".state" does not.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || !IsValidBookKey(name.substr(0, dot))) return false;
  std::string_view rest = name.substr(dot);
  if (rest == kStateSuffix) return true;
  if (!rest.starts_with(kStateSuffix)) return false;
  rest.remove_prefix(kStateSuffix.size());
  if (!rest.starts_with(kTempMark)) return false;
  rest.remove_prefix(kTempMark.size());
  // mkostemp replaces exactly six characters, so only a six-character alphanumeric tail counts as
  // a temporary file.
  if (rest.size() != 6) return false;
  for (const char c : rest)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The default argument reads errno when ThrowSystem is called. Callers that may have run other
// calls first save the code and pass it instead.
[[noreturn]] void ThrowSystem(const std::string& what, const fs::path& path, int error = errno) {
  throw std::system_error(error, std::generic_category(), what + " \"" + path.string() + "\"");
}

// Creates `folder` and its missing parents with mode 0700 and makes `folder` itself private.
void MakePrivateFolder(const fs::path& folder) {
  // Every prefix of the path is created with 0700 and an existing one is skipped. A failure counts
  // only when the prefix is not already a folder, so an unwritable but existing parent is fine.
  // Only the last folder is checked for its owner and has group and other bits removed.
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const int error = errno;
    struct stat st {};
    if (::stat(partial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) ThrowSystem("Cannot create the folder", partial, error);
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) ThrowSystem("Cannot create the folder", folder);
  if (!S_ISDIR(st.st_mode)) ThrowSystem("Not a folder:", folder, ENOTDIR);
  if (st.st_uid != ::geteuid()) ThrowSystem("The folder belongs to another user:", folder, EPERM);
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) ThrowSystem("Cannot make private the folder", folder);
}

// Loops over short writes and retries after EINTR. A write of zero bytes is reported as EIO so the
// loop cannot spin forever.
void WriteAll(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowSystem("Cannot write", path, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Makes the rename itself survive a crash; a file system that cannot sync a folder still has
// the new file in place, so a refusal here is not worth failing the save for.
void SyncFolder(const fs::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Keys become file names, and only 1–64 lowercase hex characters pass, so no slash or dot reaches
// a path.
void RequireValidKey(const std::string& key) {
  if (!IsValidBookKey(key)) throw std::invalid_argument("Not a book key: \"" + key + "\"");
}

}  // namespace

// Writes fields in a fixed order, then each bookmark as id, tab, title. A state with noteId "N1",
// scroll 0, zoom 100 and dark off encodes as "brenquil-reading-state
// 1\nnote=N1\nscroll=0\nzoom=100\ndark=0\nend\n".
std::string EncodeBookState(const BookState& state) {
  std::string out(kHeader);
  out += "\nnote=";
  AppendEscaped(out, state.noteId);
  out += "\nscroll=" + std::to_string(state.scroll);
  out += "\nzoom=" + std::to_string(state.zoomPercent);
  out += state.dark ? "\ndark=1" : "\ndark=0";
  for (const Bookmark& b : state.bookmarks) {
    out += "\nbookmark=";
    AppendEscaped(out, b.noteId);
    out += '\t';
    AppendEscaped(out, b.title);
  }
  out += '\n';
  out += kClosing;
  out += '\n';
  return out;
}

std::optional<BookState> DecodeBookState(std::string_view text) {
  // The whole file, final newline included, must fit the same byte limit that BookStateProblem
  // applies to the encoded state, so anything save accepts can be loaded back.
  if (text.size() > kMaxStateFileBytes || !text.ends_with('\n')) return std::nullopt;
  text.remove_suffix(1);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    // When no newline remains, end is npos and substr takes the rest, so the last element is the
    // closing line.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kClosing) return std::nullopt;

  BookState state;
  bool haveNote = false, haveScroll = false, haveZoom = false, haveDark = false;
  // Returns true the first time a key is seen and false on any repeat, so a duplicated field
  // rejects the file.
  const auto once = [](bool& seen) { return !std::exchange(seen, true); };
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Only the first '=' splits a line, so values may contain '='.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "note") {
      auto id = Unescaped(value);
      if (!once(haveNote) || !id) return std::nullopt;
      state.noteId = std::move(*id);
    } else if (key == "scroll") {
      const auto n = ParsedInt(value);
      if (!once(haveScroll) || !n) return std::nullopt;
      state.scroll = *n;
    } else if (key == "zoom") {
      const auto n = ParsedInt(value);
      if (!once(haveZoom) || !n) return std::nullopt;
      state.zoomPercent = *n;
    } else if (key == "dark") {
      if (!once(haveDark) || (value != "0" && value != "1")) return std::nullopt;
      state.dark = value == "1";
    } else if (key == "bookmark") {
      // Escaped tabs appear as the two characters "\t", so the first raw tab is always the
      // separator.
      const std::size_t tab = value.find('\t');
      if (tab == std::string_view::npos) return std::nullopt;
      auto id = Unescaped(value.substr(0, tab));
      auto title = Unescaped(value.substr(tab + 1));  // a second raw tab fails here
      if (!id || !title) return std::nullopt;
      state.bookmarks.push_back({std::move(*id), std::move(*title)});
    } else {
      return std::nullopt;
    }
  }
  // All four single fields must be present, while bookmarks are optional. Limits are checked again
  // so a hand-edited file cannot bring out-of-range values into the reader.
  if (!haveNote || !haveScroll || !haveZoom || !haveDark || LimitProblem(state)) return std::nullopt;
  return state;
}

std::optional<std::string> BookStateProblem(const BookState& state) {
  if (auto problem = LimitProblem(state)) return problem;
  if (EncodeBookState(state).size() > kMaxStateFileBytes) return "the bookmarks are too long to keep";
  return std::nullopt;
}

bool IsValidBookKey(std::string_view key) {
  // BookKey gives 32 characters; any length from 1 to 64 is accepted here.
  if (key.empty() || key.size() > 64) return false;
  for (const char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

ReadingStateStore::ReadingStateStore(fs::path folder) : folder_(std::move(folder)) {}

// Prefers an absolute XDG_STATE_HOME, then an absolute HOME, then the password entry of the
// effective user. Relative values are ignored, so the folder never depends on the working
// directory.
fs::path ReadingStateStore::DefaultFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && fs::path(state).is_absolute()) return fs::path(state) / "brenquil";
  fs::path home;
  if (const char* h = std::getenv("HOME"); h != nullptr && fs::path(h).is_absolute()) {
    home = h;
  } else {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && fs::path(found->pw_dir).is_absolute())
      home = found->pw_dir;
  }
  if (home.empty()) throw std::runtime_error("There is no home folder to keep reading positions in");
  return home / ".local" / "state" / "brenquil";
}

// A missing file, one that cannot be opened, read or stat'ed, a non-regular file, one that is too
// long and a malformed one all give nothing, so the caller sees no saved state. Only an invalid
// key throws.
std::optional<BookState> ReadingStateStore::load(const std::string& bookKey) const {
  RequireValidKey(bookKey);
  const fs::path path = folder_ / StateFileName(bookKey);
  // O_NONBLOCK: a FIFO put in the file's place must not hang the reader's start.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  const int fd = file.get();
  std::string text;
  struct stat st {};
  bool readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  static_cast<std::uint64_t>(st.st_size) <= kMaxStateFileBytes;
  // Read one byte past the limit, so a file that grew since fstat still reads as too long.
  char buffer[4096];
  // The loop stops once the text passes the limit or the file ends, and DecodeBookState then
  // rejects any text over the limit.
  while (readable && text.size() <= kMaxStateFileBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readable = false;
    // A read error ends the loop as unreadable, while zero bytes marks the end of the file.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!readable) return std::nullopt;
  return DecodeBookState(text);
}

void ReadingStateStore::save(const std::string& bookKey, const BookState& state) const {
  RequireValidKey(bookKey);
  // The state is validated before the disk is touched, so a state that could not be read back is
  // never written.
  if (auto problem = BookStateProblem(state)) throw std::invalid_argument("Cannot keep the reading state: " + *problem);
  MakePrivateFolder(folder_);

  const fs::path target = folder_ / StateFileName(bookKey);
  // The temporary file sits in the same folder as its target, so the rename below replaces the
  // target within one file system. Its name is one that forgetAll recognises.
  std::string temp = target.string() + std::string(kTempMark) + "XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) ThrowSystem("Cannot create a file in", folder_);
  // The data is synced before the rename, so the name never points at a half-written file. On any
  // failure the descriptor is closed and the temporary file removed before the error propagates.
  try {
    if (::fchmod(fd.get(), 0600) != 0) ThrowSystem("Cannot make private", temp);
    WriteAll(fd.get(), EncodeBookState(state), temp);
    if (::fsync(fd.get()) != 0) ThrowSystem("Cannot write", temp);
  } catch (...) {
    fd.reset();
    ::unlink(temp.c_str());
    throw;
  }
  // close can still report a write error, and the new state must not replace the old one in that
  // case.
  if (const int error = fd.close()) {
    ::unlink(temp.c_str());
    ThrowSystem("Cannot write", temp, error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowSystem("Cannot replace", target, error);
  }
  // The folder is synced after the rename is already in place, and SyncFolder ignores failures.
  SyncFolder(folder_);
}

// A folder that does not exist means there is nothing to forget. Only regular files, judged
// without following links, whose names match IsOwnFileName are removed, and any other entry is
// left alone. An error while listing is thrown after the loop.
void ReadingStateStore::forgetAll() const {
  std::error_code walk;
  fs::directory_iterator it(folder_, walk);
  if (walk == std::errc::no_such_file_or_directory) return;
  for (; !walk && it != fs::directory_iterator(); it.increment(walk)) {
    std::error_code ec;
    if (!IsOwnFileName(it->path().filename().string()) || it->symlink_status(ec).type() != fs::file_type::regular)
      continue;
    // fs::remove returns false with no error when the file is already gone, so an entry removed
    // meanwhile is not an error.
    if (!fs::remove(it->path(), ec) && ec) throw std::system_error(ec, "Cannot remove \"" + it->path().string() + "\"");
  }
  if (walk) throw std::system_error(walk, "Cannot read the folder \"" + folder_.string() + "\"");
}

}  // namespace brenquil
