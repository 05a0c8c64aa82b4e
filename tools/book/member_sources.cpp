/*
 * Turns PATH and NAME=PATH arguments into MemberSource entries, then adds them to an archive in
 * one update. ParseMemberSources handles the arguments in the order given. It uses Collector to
 * stat files and walk folders, listing each folder's entries in name order and skipping the
 * archive being written. AddCommitAndClose sums the sizes for a ProgressLine. addCommitAndClose
 * queues each file as a SourceFileStream, which is only read when the archiver's Close commits the
 * update. Folders become empty entries, and the OnStoreFile hook ends their stored names with "/".
 */
#include "tools/book/member_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <iostream>
#include <system_error>

#include "archive/unique_fd.h"
#include "brenquil/settings.h"
#include "tools/book/archive_session.h"
#include "tools/book/command.h"
#include "tools/book/progress.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {

namespace fs = std::filesystem;

namespace {

// Returned as a usage problem both for an empty argument list and for an argument such as "=x" or
// "x=" with an empty side.
constexpr char kShape[] = "give the archive and at least one PATH or NAME=PATH";

// A file the commit reads: opened at its first read and closed at its end, so that a folder of
// 100,000 files does not hold 100,000 descriptors, and counted on the progress line. Its size is
// the one found when the arguments were read; a file that shrank since fails the member.
class SourceFileStream : public TStream {
 public:
  // Nothing is opened here; the size comes from the MemberSource, so Size() answers before any
  // read.
  SourceFileStream(const MemberSource& source, ProgressLine& progress)
      : path_(source.file), size_(static_cast<std::int64_t>(source.size)), progress_(progress) {}
  ~SourceFileStream() override { close(); }
  SourceFileStream(const SourceFileStream&) = delete;
  SourceFileStream& operator=(const SourceFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override {
    // Reading stops at the recorded size even if the file has grown since, so a member never holds
    // more than source.size bytes.
    if (position_ >= size_ || count == 0) return 0;
    // The file is opened on the first read, and opened again if a read follows close() after a
    // Seek back.
    if (!fd_.valid()) {
      fd_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
      if (!fd_.valid()) throw EFOpenError(path_, std::strerror(errno));
    }
    // The request is clamped to the bytes left of the recorded size: with size 10, position 8 and
    // count 4096, only 2 bytes are asked for.
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position_));
    std::size_t done = 0;
    while (done < count) {
      // pread takes an explicit offset, so Seek only has to move position_ and never touches the
      // descriptor; after a short read the loop asks again from where it stopped.
      const ssize_t n = ::pread(fd_.get(), static_cast<char*>(buffer) + done, count - done, position_ + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EFReadError(path_, std::strerror(errno));
      // The file ended before the recorded size; the loop stops and the caller gets the short
      // count.
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    position_ += static_cast<std::int64_t>(done);
    progress_.add(done);
    // The descriptor is released as soon as the recorded size is reached or the file ends early,
    // so only files in the middle of being read hold one.
    if (position_ >= size_ || done < count) close();
    return done;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // Any position from 0 up is accepted, even past size_; Read simply returns 0 there.
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    const std::int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? position_ : size_;
    if (base + offset < 0) throw EStreamError("Invalid stream position");
    position_ = base + offset;
    return position_;
  }
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t) override { throw EStreamError("Stream is read-only"); }

 private:
  void close() {
    fd_.reset();
  }
  std::string path_;
  std::int64_t size_;
  std::int64_t position_ = 0;
  UniqueFd fd_;
  ProgressLine& progress_;
};

// An empty b matches nothing. Errors from equivalent, such as a path that does not exist yet,
// count as different rather than throwing.
bool sameFile(const fs::path& a, const std::string& b) {
  std::error_code ec;
  return !b.empty() && fs::equivalent(a, b, ec);
}

// "sub//a/./b" -> "sub/a/b"; nullopt for a path that is absolute or climbs out with "..".
std::optional<std::string> relativeName(const std::string& path) {
  // lexically_normal works without the disk: "a/../b" becomes "b" and is accepted, while "../b"
  // keeps its ".." and is refused below.
  const fs::path p = fs::path(path).lexically_normal();
  if (p.is_absolute() || p.has_root_name()) return std::nullopt;
  for (const auto& part : p)
    if (part == "..") return std::nullopt;
  std::string name = p.generic_string();
  while (!name.empty() && name.back() == '/') name.pop_back();
  // The current folder normalises to "." and becomes the empty name, so its contents are named
  // from the archive root.
  return name == "." ? std::string() : name;
}

// Holds references to the archive path to skip and to the output list, shared across the recursive
// folder walk.
struct Collector {
  const std::string& archive;
  std::vector<MemberSource>& out;

  // A single stat gives the size, the modification time and whether the owner lacks write
  // permission. A name the code page cannot hold, or a file stat fails on, is reported with usage
  // false.
  SourceProblem add(const std::string& utf8Name, const fs::path& file, bool folder) {
    const auto name = NameFromTerminal(utf8Name);
    if (!name)
      return {"the name '" + utf8Name + "' cannot be written in the archive's code page (" +
                  std::to_string(settings::kOemCodePage) + ")",
              false};
    MemberSource s;
    s.name = *name + (folder ? "/" : "");
    if (!folder) {
      struct stat st {};
      if (::stat(file.c_str(), &st) != 0) return {file.string() + ": cannot be read", false};
      s.file = file.string();
      s.size = static_cast<std::uint64_t>(st.st_size);
      s.modified = st.st_mtime;
      s.readOnly = (st.st_mode & S_IWUSR) == 0;
    }
    out.push_back(std::move(s));
    return {};
  }

  // A folder's files and empty folders, in name order so that archives come out the same.
  SourceProblem addFolder(const std::string& prefix, const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // An error opening or advancing the iterator ends the loop with ec set, and the whole parse
    // fails rather than keeping a half-listed folder.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return {folder.string() + ": " + ec.message(), false};
    std::sort(entries.begin(), entries.end(),
              [](const auto& x, const auto& y) { return x.path().filename() < y.path().filename(); });
    // Only a named folder with nothing in it becomes a folder entry; the current folder given as
    // "." adds nothing when empty.
    if (entries.empty() && !prefix.empty()) return add(prefix, {}, true);
    for (const fs::directory_entry& e : entries) {
      const std::string name = (prefix.empty() ? "" : prefix + "/") + e.path().filename().string();
      if (sameFile(e.path(), archive)) continue;  // an archive made inside the folder it stores
      // If the status cannot be read, both tests are false, so the entry is reported as left out
      // instead of ending the walk.
      if (e.is_directory(ec)) {
        if (SourceProblem p = addFolder(name, e.path())) return p;
      } else if (e.is_regular_file(ec)) {
        if (SourceProblem p = add(name, e.path(), false)) return p;
      } else {
        // Sockets, pipes and devices are reported on stderr and skipped without failing the
        // command.
        std::cerr << "brenquil-book: " << MessageForTerminal(e.path().string())
                  << ": left out: neither a file nor a folder\n";
      }
    }
    return {};
  }
};

}  // namespace

// The parse stops at the first problem; out keeps whatever entries were appended before it.
SourceProblem ParseMemberSources(const std::vector<std::string>& args, const std::string& archive,
                                 std::vector<MemberSource>& out) {
  Collector collect{archive, out};
  for (const std::string& a : args) {
    std::string path = a;
    std::optional<std::string> name;
    const auto eq = a.find('=');
    std::error_code ec;
    // NAME=PATH, unless the whole argument is the path of something that exists.
    if (eq != std::string::npos && !(fs::exists(a, ec) && !fs::exists(a.substr(eq + 1), ec))) {
      if (eq == 0 || eq + 1 == a.size()) return {kShape, true};
      // The typed NAME is normalised like a path, so "docs/./x/" is stored as "docs/x". An empty
      // result, such as ".", is refused, as are absolute or climbing names.
      const auto typed = relativeName(a.substr(0, eq));
      if (!typed || typed->empty()) return {"the name '" + a.substr(0, eq) + "' must be a relative path", true};
      // This is checked here, as well as in Collector::add, so that a typed name the code page
      // cannot hold is a usage problem found before the disk is read.
      if (!NameFromTerminal(*typed))
        return {"the name '" + *typed + "' cannot be written in the archive's code page (" +
                    std::to_string(settings::kOemCodePage) + ")",
                true};
      name = typed;
      path = a.substr(eq + 1);
    }
    if (!fs::exists(path, ec)) return {path + ": no such file or folder", false};
    if (!name) {
      // Without NAME, the path itself is the name: "./src" becomes "src", while "/tmp/x" and
      // "../x" are refused.
      name = relativeName(path);
      if (!name) return {"'" + path + "' lies outside the current folder; give it a name: NAME=" + path, true};
    }
    // A folder argument is not compared with the archive itself; addFolder skips the archive among
    // its entries instead.
    if (fs::is_directory(path, ec)) {
      if (SourceProblem p = collect.addFolder(*name, path)) return p;
    } else {
      // Given directly, the archive is a usage error; inside a folder it is skipped silently.
      if (sameFile(path, archive)) return {path + ": is the archive being written", true};
      if (SourceProblem p = collect.add(*name, path, false)) return p;
    }
  }
  // Checked after the loop, which does nothing for an empty list.
  if (args.empty()) return {kShape, true};
  return {};
}

namespace {

// Adds the sources in one update that the close commits; a commit or close that fails raises.
// Returns the message of a member the commit gave up on.
std::string addCommitAndClose(TArchiver& archiver, const std::vector<MemberSource>& sources, ProgressLine& progress) {
  // Constructed before the update and read after Close, so it spans the whole commit.
  FailurePolicy failures(archiver);
  // Tells the store hook whether the entry being added is a folder. It is cleared after the loop
  // so that names stored later get no slash.
  bool folder = false;
  // The archive layer stores no trailing "/" of a name given to it; a folder entry needs one.
  archiver.OnStoreFile = [&folder](TBaseArchiver&, std::string& stored) {
    // The slash is added only when missing, so "docs/" is not doubled.
    if (folder && (stored.empty() || stored.back() != '/')) stored += '/';
  };
  std::vector<std::unique_ptr<TStream>> files;  // read by the commit
  archiver.BeginUpdate();
  try {
    for (const MemberSource& s : sources) {
      folder = s.file.empty();
      if (folder) {
        archiver.AddFromString(s.name, {}, kAttrFolder, 0);
        continue;
      }
      // The archiver only keeps a reference; files owns the streams and must outlive Close, which
      // reads them.
      files.push_back(std::make_unique<SourceFileStream>(s, progress));
      archiver.AddFromStream(s.name, *files.back(), 0, 0, s.readOnly ? 0x21 : 0x20, s.modified);
    }
    folder = false;
  } catch (...) {
    // A throw while queuing abandons the update so the archive stays unchanged, then propagates.
    archiver.CancelUpdate();
    throw;
  }
  // Close runs the commit that reads each queued file; its exceptions go to the caller.
  archiver.Close();
  return failures.message();
}

}  // namespace

// Giving both options is reported as a problem alongside mfNative. --native wins even for a ZIP
// file; --standard or a ZIP file gives standard members.
FormatChoice ChooseMemberFormat(bool nativeOption, bool standardOption, bool zipFile) {
  if (nativeOption && standardOption) return {mfNative, "give --native or --standard, not both"};
  if (nativeOption) return {mfNative, {}};
  return {standardOption || zipFile ? mfStandard : mfNative, {}};
}

bool NamedAsZip(const std::string& path) {
  // Only the last dot part counts: "x.tar.zip" is ZIP, "x.zip.bak" is not, and ".ZIP" is
  // lowercased to match.
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".zip";
}

// The progress total is the sum of the recorded file sizes, with folders adding 0. The line is
// cleared before an error is printed; if the commit throws, clearing is left to ProgressLine's
// destructor.
int AddCommitAndClose(TArchiver& archiver, const std::vector<MemberSource>& sources, const std::string& archive,
                      const std::string& action, bool quiet) {
  std::uint64_t total = 0;
  for (const MemberSource& s : sources) total += s.size;
  ProgressLine progress(action, total, quiet);
  const std::string failure = addCommitAndClose(archiver, sources, progress);
  progress.clear();
  if (!failure.empty()) {
    std::cerr << "brenquil-book: " << AboutArchive(archive, failure) << '\n';
    return kExitError;
  }
  return kExitOk;
}

}  // namespace brenquil::tool
