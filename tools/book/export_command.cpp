// export BOOK --epub OUT.epub | --html DIR [--note ID|PATH] [--password-file FILE] [--password PW]
// [--force]: the book, or one entry's branch, as EPUB 3 or as a static site; locked notes and
// locked branches only with their passwords.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <set>

#include "archive/block_pipeline.h"
#include "archive/stream.h"
#include "base/code_page.h"
#include "export/book_export.h"
#include "export/book_meta.h"
#include "export/epub_pack.h"
#include "reading/core/book_key.h"
#include "tools/book/archive_session.h"
#include "tools/book/book_file.h"
#include "tools/book/file_replacement.h"
#include "tools/book/terminal_text.h"

namespace brenquil::tool {
namespace {

using namespace brenquil::exporting;

// Sizes one string from the stream's Size and fills it in a single ReadBuffer. Used for the
// password file.
std::string readWhole(const std::string& path) {
  TReadOnlyFileStream file(path);
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// "YYYY-MM-DDThh:mm:ssZ" of the file's last change.
std::string modifiedOf(const std::string& path) {
  // When stat fails, time 0 is used instead of reporting an error.
  struct stat st{};
  return UtcDateTime(::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0);
}

// A folder of the site below `root`: made when missing; a link or a file in its place is refused,
// so nothing is ever written outside the folder asked for.
void ensureFolder(const std::string& path) {
  struct stat st{};
  // lstat does not follow links, so a symbolic link, even one to a folder, counts as in the way.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(path + ": is in the way of a folder of the site (not a folder)");
    return;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) throw EFCreateError(path, std::strerror(errno));
}

// write may take only part of the bytes, so this loops. A zero return is reported as ENOSPC, since
// errno says nothing then.
void writeAll(int fd, const std::string& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EFCreateError(path, std::strerror(n < 0 ? errno : ENOSPC));
    done += static_cast<std::size_t>(n);
  }
}

// Writes the site's files below `root`: a new file at once; one that is there (with --force)
// through a replacement beside it, and never through a link.
class SiteFolder {
 public:
  explicit SiteFolder(std::string root) : root_(std::move(root)) {}
  void write(const ExportFile& file) {
    std::string path = root_;
    std::size_t from = 0;
    // Each "/"-separated folder of file.path is made in turn, and folders_ ensures each is checked
    // only once. For "a/b/c.html" these are root/a and root/a/b, then the file root/a/b/c.html.
    for (std::size_t slash; (slash = file.path.find('/', from)) != std::string::npos; from = slash + 1) {
      path += "/" + file.path.substr(from, slash - from);
      if (folders_.insert(path).second) ensureFolder(path);
    }
    path += "/" + file.path.substr(from);
    // O_EXCL fails with EEXIST when anything is at the path, a dangling link included, so only a
    // truly new file is written directly.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // closer closes the descriptor if writeAll throws; it is released to an explicit close so
      // that close's own failure is reported.
      UniqueFd closer(fd);
      writeAll(fd, file.bytes, path);
      if (::close(closer.release()) != 0) throw EFCreateError(path, std::strerror(errno));
      return;
    }
    // Only an existing regular file, checked with lstat, is replaced, and the replacement beside
    // it takes its place only after all bytes are written.
    if (errno != EEXIST) throw EFCreateError(path, std::strerror(errno));
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      throw std::runtime_error(path + ": is in the way of a file of the site (not a regular file)");
    FileReplacement replacement(path);
    UniqueFd out(replacement.takeDescriptor());
    writeAll(out.get(), file.bytes, path);
    if (::close(out.release()) != 0) throw EFCreateError(path, std::strerror(errno));
    replacement.commit();
  }

 private:
  std::string root_;
  std::set<std::string> folders_;
};

bool folderIsEmpty(const std::string& path) {
  std::error_code ec;
  // An error opening the folder also yields the end iterator, so a folder that cannot be listed
  // counts as empty.
  return std::filesystem::directory_iterator(path, ec) == std::filesystem::directory_iterator();
}

std::string shown(const std::string& utf8) { return MessageForTerminal(utf8); }

}  // namespace

int RunExport(Args args) {
  const Command& self = FindCommand("export");
  ParsedArgs p;
  if (!ParseArgs(self, args, {"--epub", "--html", "--note", "--password-file", "--password"}, {"--force"}, p))
    return kExitUsage;
  if (p.positional.size() != 1) return UsageError(self);
  const std::optional<std::string> epub = p.value("--epub"), html = p.value("--html");
  // Exactly one of the two is required: both or neither is a usage error.
  if (epub.has_value() == html.has_value()) return UsageError(self, "give one of --epub OUT.epub and --html DIR");
  const std::string& bookPath = p.positional[0];

  PasswordFile passwords;
  if (const std::optional<std::string> file = p.value("--password-file")) {
    try {
      // A file that cannot be read exits with kExitError. Lines it does not accept are each
      // printed and exit with kExitUsage, before the book is opened.
      passwords = ParsePasswordFile(readWhole(*file));
    } catch (const std::exception& e) {
      std::cerr << "brenquil-book export: " << shown(AboutArchive(*file, e.what())) << '\n';
      return kExitError;
    }
    if (!passwords.problems.empty()) {
      for (const std::string& problem : passwords.problems)
        std::cerr << "brenquil-book export: " << shown(*file) << ": " << problem << '\n';
      return kExitUsage;
    }
  }

  if (html) {
    std::error_code ec;
    // A missing DIR is fine and is made later. --force is needed only for a folder that already
    // has something in it.
    if (std::filesystem::exists(*html, ec) && !std::filesystem::is_directory(*html, ec)) {
      std::cerr << "brenquil-book export: " << shown(*html) << ": is not a folder\n";
      return kExitError;
    }
    if (std::filesystem::is_directory(*html, ec) && !folderIsEmpty(*html) && !p.has("--force")) {
      std::cerr << "brenquil-book export: " << shown(*html)
                << ": is not empty; --force writes the site into it (files it does not write stay)\n";
      return kExitError;
    }
  }

  return RunOnArchive(bookPath, [&]() -> int {
    BookFile book;
    OpenBookFile(bookPath, book);
    // The book password is checked before anything is read from it. The message depends on whether
    // any --password was given.
    if (!BookPasswordGiven(book, p.all("--password"))) {
      std::cerr << "brenquil-book export: " << shown(bookPath)
                << (p.all("--password").empty() ? ": the book has a password; give it with --password\n"
                                                : ": wrong book password\n");
      return kExitPassword;
    }
    ExportSource source;
    source.toc = ReadToc(book);
    source.threads = BlockThreadCount();
    source.open = BookFileOpener(bookPath, book.offset, book.archive.Password);
    source.passwords = std::move(passwords);
    // Password-file keys that match no entry are only warned about; the export goes on.
    for (const PasswordLine* unknown : UnknownKeys(source.passwords, source.toc))
      std::cerr << "brenquil-book export: warning: the password file's line " << unknown->line << " names "
                << shown(unknown->key) << ", which the book does not have\n";

    // The file name without its extension, e.g. "Garden" for "notes/Garden.bbg", is the title when
    // the book names none.
    const std::string fallback = std::filesystem::path(bookPath).stem().string();
    source.info.title = BookTitle(book.st, source.toc, fallback);
    std::string titles = source.info.title;
    // The language is guessed from the book title and every entry title converted from ANSI. A
    // title that fails to convert adds only a space.
    for (const TocNode& node : source.toc) titles += " " + AnsiToUtf8(node.data.Title).value_or("");
    source.info.language = BookLanguage(titles);
    source.info.identifier = IdentifierFromKey(BookKey(*book.stream));
    source.info.modified = modifiedOf(bookPath);
    source.icon = ReadBookIcon(book.archive, book.st);

    if (const std::optional<std::string> note = p.value("--note")) {
      // Titles inside a locked branch are found once its password is given.
      const EntryVisibility visibility(source.toc, OpenLockedEntries(source));
      const std::optional<std::size_t> root = FindEntry(source.toc, visibility, *note);
      if (!root) {
        std::cerr << "brenquil-book export: " << shown(*note) << ": no such entry (a NoteId or a title path A/B)\n";
        return kExitError;
      }
      source.root = root;
    }

    const ExportPlan plan = PlanExport(source);
    ExportCounts counts;
    if (html) {
      // The root is checked with lstat here, so a DIR given as a link to a folder is refused,
      // although the checks above followed the link.
      ensureFolder(*html);
      SiteFolder folder(*html);
      counts = ExportSite(source, plan, [&](ExportFile&& file) { folder.write(file); });
    } else {
      std::error_code ec;
      // An error from equivalent, such as OUT.epub not existing yet, leaves it false.
      if (std::filesystem::equivalent(*epub, bookPath, ec)) throw std::runtime_error(*epub + ": is the book itself");
      FileReplacement replacement(*epub);
      TFileStream out(replacement.takeDescriptor(), *epub);
      EpubPacker packer(out);
      counts = ExportEpub(source, plan, [&](ExportFile&& file) { packer.add(std::move(file)); });
      // The archive's end is written, then flushed, and only then does the EPUB replace any file
      // at that name.
      packer.finish();
      out.Flush();
      replacement.commit();
    }

    // Left-out entries and unreadable notes do not stop the export. They set kExitError after the
    // rest is written, and the summary is still printed.
    int code = kExitOk;
    for (const LeftOut& left : plan.pages.leftOut) {
      std::cerr << "brenquil-book export: left out: " << shown(left.title) << " ("
                << shown(std::string(Trimmed(left.noteId))) << ")";
      if (left.inside) std::cerr << " and " << left.inside << (left.inside == 1 ? " entry" : " entries") << " below it";
      std::cerr << (left.unreadable ? ": its note cannot be read\n"
                                    : ": locked; give its password in --password-file\n");
      code = kExitError;
    }
    for (const std::string& problem : counts.unreadable) {
      std::cerr << "brenquil-book export: " << shown(problem) << '\n';
      code = kExitError;
    }
    std::cout << counts.pages << (counts.pages == 1 ? " page, " : " pages, ") << counts.pictures
              << (counts.pictures == 1 ? " picture, " : " pictures, ") << counts.attachments
              << (counts.attachments == 1 ? " attachment" : " attachments") << " written to "
              << shown(html ? *html : *epub) << '\n';
    return code;
  });
}

}  // namespace brenquil::tool
