// build SRC OUT.bbg [--no-index] [-q]: a book from its source folder, with its search index.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/book/archive_session.h"
#include "tools/book/book_builder.h"
#include "tools/book/progress.h"

namespace brenquil::tool {

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// 1234567 -> "1.2 MB"; small sizes in bytes.
std::string shortSize(std::size_t bytes) {
  char text[32];
  if (bytes < 10000) std::snprintf(text, sizeof text, "%zu bytes", bytes);
  else if (bytes < 10000000) std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
  else std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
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
    // By entries of the outline: what a book costs is its notes, which are built one by one.
    ProgressLine progress("building", 0, quiet);
    options.progress = [&](std::size_t done, std::size_t all, std::size_t bytes) {
      progress.setFraction(all ? static_cast<double>(done) / static_cast<double>(all) : 1.0, bytes);
    };
    const BuiltBook book = BuildBook(ReadBookSource(p.positional[0]), options);
    progress.clear();
    for (const std::string& w : book.warnings) std::cerr << "brenquil-book: warning: " << w << '\n';
    std::ofstream out(p.positional[1], std::ios::binary | std::ios::trunc);
    out.write(book.bytes.data(), static_cast<std::streamsize>(book.bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("Cannot write \"" + p.positional[1] + "\"");
    if (quiet) return kExitOk;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", seconds);
    std::cout << p.positional[1] << ": " << counted(book.entries, "entry", "entries") << ", "
              << counted(book.notes, "note", "notes") << ", " << counted(book.pictures, "picture", "pictures") << ", "
              << counted(book.attachments, "attachment", "attachments") << ", " << shortSize(book.bytes.size());
    if (book.bytes.size() >= 10000) std::cout << " (" << book.bytes.size() << " bytes)";
    std::cout << ", built in " << took << '\n';
    if (options.searchIndex)
      std::cout << "search index: " << book.indexSize << " bytes (" << book.indexStoredSize << " stored)\n";
    else
      std::cout << "search index: none\n";
    return kExitOk;
  });
}

}  // namespace brenquil::tool
