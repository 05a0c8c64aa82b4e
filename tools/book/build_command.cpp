// build SRC OUT.bbg [--no-index] [-q]: a book from its source folder, with its search index.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "tools/book/archive_session.h"
#include "tools/book/book_builder.h"
#include "tools/book/buffered_file.h"
#include "tools/book/file_replacement.h"
#include "tools/book/progress.h"

namespace brenquil::tool {

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// 1234567 -> "1.2 MiB"; small sizes in bytes. Binary units, as file managers and du -h show.
std::string shortSize(std::size_t bytes) {
  char text[32];
  if (bytes < 10240) std::snprintf(text, sizeof text, "%zu bytes", bytes);
  else if (bytes < 10485760) std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
  else std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
  return text;
}

}  // namespace

int RunBuild(Args args) {
  const Command& self = FindCommand("build");
  ParsedArgs p;
  if (!ParseArgs(self, args, {}, {"--no-index", "-q"}, p)) return kExitUsage;
  if (p.positional.size() != 2) return UsageError(self);
  const bool quiet = p.has("-q");
  return RunGuarded([&] {
    const auto start = std::chrono::steady_clock::now();
    BuildOptions options;
    options.searchIndex = !p.has("--no-index");
    // By entries of the outline: what a book costs is its notes, taken back in outline order.
    ProgressLine progress("building", 0, quiet);
    options.progress = [&](std::size_t done, std::size_t all, std::size_t bytes) {
      progress.setFraction(all ? static_cast<double>(done) / static_cast<double>(all) : 1.0, bytes);
    };
    const BookSource source = ReadBookSource(p.positional[0]);
    // Written straight to a file beside the book, which replaces the book only when it is whole.
    const std::string& path = p.positional[1];
    FileReplacement replacement(path);
    BufferedFile out(replacement.takeDescriptor(), path);  // named as the book in errors
    const BuiltBook book = BuildBook(source, out, options);
    out.Close();
    replacement.commit();
    progress.clear();
    for (const std::string& w : book.warnings) std::cerr << "brenquil-book: warning: " << w << '\n';
    if (quiet) return kExitOk;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", seconds);
    std::cout << p.positional[1] << ": " << counted(book.entries, "entry", "entries") << ", "
              << counted(book.notes, "note", "notes") << ", " << counted(book.pictures, "picture", "pictures") << ", "
              << counted(book.attachments, "attachment", "attachments") << ", " << shortSize(book.size);
    if (book.size >= 10240) std::cout << " (" << book.size << " bytes)";
    std::cout << ", built in " << took << '\n';
    if (options.searchIndex)
      std::cout << "search index: " << shortSize(book.indexSize) << " (" << shortSize(book.indexStoredSize)
                << " stored)\n";
    else
      std::cout << "search index: none\n";
    return kExitOk;
  });
}

}  // namespace brenquil::tool
