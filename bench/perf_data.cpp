/*
 * Writes the files the performance benchmarks read into a folder. These are a content file with
 * three archives of it, books of 2, 100000, 129 and one million entries, and zips with 100000 and
 * one million entries. Each book file is written with a 200-byte prefix whose offset field points
 * at the archive after it. The 2-, 100000- and million-entry books are also written as the bare
 * archive. The books reuse the parts of one small book from the book builder: buildParts extracts
 * its header lines, comment, password and note archives, and writeProgram or writeMillionBook
 * repeat them under new entry names. MakeReaderBooks writes only the two-entry and million-entry
 * books. The zip, 7z and python3 runs throw through check on a non-zero status.
 */
#include "bench/perf_data.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "bench/bench_content.h"
#include "bench/book_writer.h"
#include "book/core/book_header.h"
#include "book/core/book_offset.h"
#include "search/core/index_format.h"
#include "tools/book/book_builder.h"

namespace brenquil::bench {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kProgramStub = 200;  // stands in for the program: only the offset field counts
constexpr std::size_t kManyEntries = 100000;
constexpr std::size_t kMillion = 1000000;
// 8 MiB of attachment for the big note.
constexpr std::size_t kBigNote = 8u << 20;
constexpr std::size_t kBigNotes = 128;  // 1 GiB of notes behind the first one

void writeFile(const std::string& path, const std::string& bytes) {
  // The file is opened, written and closed within one expression. Binary mode keeps the bytes
  // unchanged.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check(int status, const std::string& what) {
  if (status != 0) throw std::runtime_error(what + " failed");
}

// The pieces of a book the reader needs, taken from a small book the book builder made.
struct BookParts {
  std::string comment, password;
  std::vector<std::string> stLines;  // "[st].txt" line by line
  std::string firstNote, bigNote;    // note archives of the two entries
  std::string tinyNote;              // a note of one line
};

BookParts buildParts(const std::string& folder) {
  const fs::path src = fs::path(folder) / "source";
  fs::create_directories(src);
  writeFile((src / "book.ini").string(), "[Book]\nTitle=Bench\n");
  // Three entries, in the order First, Big, Tiny. buildParts later extracts members numbered 1, 2
  // and 3 as the first, big and tiny notes.
  writeFile((src / "toc.txt").string(), "First = first.md\nBig = big.md\nTiny = tiny.md\n");
  writeFile((src / "tiny.md").string(), "One line.\n");
  std::string first = "# First note\n\n";
  for (int i = 0; i < 40; ++i) first += "A paragraph of the first note, with **bold** and *italic* words, line " +
                                        std::to_string(i) + ".\n\n";
  writeFile((src / "first.md").string(), first);
  writeFile((src / "big.md").string(), "---\nattachments: pictures.bin\n---\nA note with a large attachment.\n");
  writeFile((src / "pictures.bin").string(), MixedContent(kBigNote, 7));
  const std::string book = tool::BuildBook(tool::ReadBookSource(src.string())).bytes;
  // The source folder is removed once the book is built, and the book is kept in memory.
  fs::remove_all(src);

  BookParts parts;
  TMemoryStream stream(book);
  TArchiver a;
  a.OpenArchive(stream, false);
  parts.comment = a.GetFileComment();
  // The password comes from the header in the archive comment. It must be set before any member is
  // extracted.
  parts.password = ParseBookHeader(parts.comment).archivePassword;
  a.Password = parts.password;
  std::string st;
  a.ExtractToString("[st].txt", st);
  // Splits on CRLF. A trailing CRLF adds no empty line, and a last line without CRLF runs to the
  // end.
  for (std::size_t at = 0; at < st.size();) {
    const std::size_t end = st.find("\r\n", at);
    parts.stLines.push_back(st.substr(at, end - at));
    at = end == std::string::npos ? st.size() : end + 2;
  }
  a.ExtractToString("BQ0000000000000001.SKK", parts.firstNote);
  a.ExtractToString("BQ0000000000000002.SKK", parts.bigNote);
  a.ExtractToString("BQ0000000000000003.SKK", parts.tinyNote);
  return parts;
}

std::string noteId(std::size_t n) {
  char id[32];
  // The number is zero-padded to 16 digits, so 42 becomes "BQ0000000000000042".
  std::snprintf(id, sizeof id, "BQ%016zu", n);
  return id;
}

// The TOC line of entry `n`, made from the line of entry `like` in the small book.
std::string tocLine(const BookParts& parts, std::size_t like, std::size_t n) {
  std::string line = parts.stLines.at(12 + like - 1);
  const std::string from = noteId(like);
  // Replaces every occurrence of the old id. Both ids are 18 characters, so the search can resume
  // just past the last match.
  for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + 1))
    line.replace(at, from.size(), noteId(n));
  return line;
}

// A program stand-in carrying a book whose entries after the first use `rest`.
void writeProgram(const std::string& path, const BookParts& parts, std::size_t entries, const std::string& rest,
                  std::size_t restLike) {
  std::string st;
  // Copies the 12 header lines, then entry 1 from its own line, then entries 2 to entries from
  // line restLike renamed.
  for (std::size_t i = 0; i < 12; ++i) st += parts.stLines[i] + "\r\n";
  st += tocLine(parts, 1, 1) + "\r\n";
  for (std::size_t n = 2; n <= entries; ++n) st += tocLine(parts, restLike, n) + "\r\n";
  std::vector<BenchMember> members;
  members.push_back({"[st].txt", &st});
  members.push_back({noteId(1) + ".SKK", &parts.firstNote});
  // Every later member points at the same string, so the note is held once however many entries
  // there are.
  for (std::size_t n = 2; n <= entries; ++n) members.push_back({noteId(n) + ".SKK", &rest});

  TFileStream out(path, fmCreate);
  // kProgramStub zero bytes carry the offset 200 at kBookOffsetFieldPos, and the archive follows
  // directly, starting at byte 200.
  std::string stub(kProgramStub, '\0');
  const auto field = FormatBookOffsetField(static_cast<std::int64_t>(kProgramStub));
  std::copy(field.begin(), field.end(), stub.begin() + kBookOffsetFieldPos);
  out.WriteString(stub);
  WriteBookArchive(out, parts.comment, parts.password, members);
}

// The million-entry book, three levels deep; every entry after the first has a one-line note.
// It carries a member under the search index's name, as a built book carries its index: the
// reader reads that member only at the first search, and without it would start indexing a
// million notes as soon as the book opens, which is the search's cost, not the tree's.
void writeMillionBook(const std::string& program, const std::string& book, const BookParts& parts) {
  // Static, so the pointer stored in members stays valid while the archives are written.
  static const std::string searchIndex = "read at the first search only";
  std::string st;
  for (std::size_t i = 0; i < 12; ++i) st += parts.stLines[i] + "\r\n";
  st += ThreeLevelTocLines(parts.stLines.at(12), kMillion, noteId);
  std::vector<BenchMember> members;
  // The member count is [st].txt, kMillion notes and the index member, which makes kMillion + 2.
  members.reserve(kMillion + 2);
  members.push_back({"[st].txt", &st});
  members.push_back({noteId(1) + ".SKK", &parts.firstNote});
  for (std::size_t i = 2; i <= kMillion; ++i) members.push_back({noteId(i) + ".SKK", &parts.tinyNote});
  members.push_back({kSearchIndexMember, &searchIndex});
  {
    TFileStream out(book, fmCreate);
    WriteBookArchive(out, parts.comment, parts.password, members);
  }
  TFileStream out(program, fmCreate);
  std::string stub(kProgramStub, '\0');
  const auto field = FormatBookOffsetField(static_cast<std::int64_t>(kProgramStub));
  std::copy(field.begin(), field.end(), stub.begin() + kBookOffsetFieldPos);
  out.WriteString(stub);
  WriteBookArchive(out, parts.comment, parts.password, members);
}

void writeSmallBook(PerfFiles& f, const std::string& folder, const BookParts& parts) {
  f.smallProgram = (fs::path(folder) / "program-small").string();
  writeProgram(f.smallProgram, parts, 2, parts.bigNote, 2);
  f.smallBook = (fs::path(folder) / "book-small.bbg").string();
  // The bare book is the program file with its first kProgramStub bytes skipped, which leaves the
  // archive alone.
  std::ifstream in(f.smallProgram, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(kProgramStub));
  std::ofstream(f.smallBook, std::ios::binary) << in.rdbuf();
}

void writeZip(const std::string& path, const std::string& notePath, std::size_t entries) {
  // Python writes entries 1 to entries, each holding the same note bytes deflated under its id
  // name. The paths are quoted in single quotes inside the script.
  check(std::system(("python3 -c \"import zipfile\nnote=open('" + notePath +
                     "','rb').read()\nz=zipfile.ZipFile('" + path +
                     "','w',zipfile.ZIP_DEFLATED)\nfor i in range(1," + std::to_string(entries + 1) +
                     "):\n  z.writestr('BQ%016d.SKK' % i, note)\nz.close()\"")
                        .c_str()),
        "python zipfile");
}

}  // namespace

// Discards the command's output and error text and returns std::system's status.
int RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

PerfFiles MakePerfFiles(const std::string& folder, const std::string& content) {
  PerfFiles f;
  const auto at = [&](const char* name) { return (fs::path(folder) / name).string(); };
  f.content = at("content.bin");
  writeFile(f.content, content);

  std::fprintf(stderr, "making the archives of the content...\n");
  f.ours = at("ours.bbg");
  {
    TArchiver a;
    a.FileName = f.ours;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.Password = kPassword;
    a.AddFromString("content.bin", content, 32);
    a.CloseArchive();
  }
  f.zipCrypto = at("zipcrypto.zip");
  // zip uses level 1 and the shared password. 7z makes a zip with AES-256 at level 1.
  check(RunQuiet("cd '" + folder + "' && zip -q -1 -P '" + kPassword + "' zipcrypto.zip content.bin"), "zip");
  f.zipAes = at("aes256.zip");
  check(RunQuiet("cd '" + folder + "' && 7z a -tzip -mx=1 -mem=AES256 '-p" + kPassword + "' aes256.zip content.bin"),
        "7z");

  std::fprintf(stderr, "making the books...\n");
  const BookParts parts = buildParts(folder);
  writeSmallBook(f, folder, parts);
  f.program100k = at("program-100k");
  // All 100000 entries use the first note's line and archive, which is restLike 1.
  writeProgram(f.program100k, parts, kManyEntries, parts.firstNote, 1);
  f.book100k = at("book-100k.bbg");
  {
    std::ifstream in(f.program100k, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(kProgramStub));
    std::ofstream(f.book100k, std::ios::binary) << in.rdbuf();
  }
  f.program1g = at("program-1g");
  // 129 entries: the first note followed by 128 big notes.
  writeProgram(f.program1g, parts, kBigNotes + 1, parts.bigNote, 2);

  f.zip100k = at("entries-100k.zip");
  // Python reads this file back to fill every entry of the zip.
  writeFile(at("note.bin"), parts.firstNote);
  writeZip(f.zip100k, at("note.bin"), kManyEntries);

  std::fprintf(stderr, "making the million-entry book...\n");
  f.program1m = at("program-1m");
  f.book1m = at("book-1m.bbg");
  writeMillionBook(f.program1m, f.book1m, parts);
  f.zip1m = at("entries-1m.zip");
  writeFile(at("tiny.bin"), parts.tinyNote);
  writeZip(f.zip1m, at("tiny.bin"), kMillion);
  // The member name the benchmarks open as the first note.
  f.firstNote = noteId(1) + ".SKK";
  return f;
}

// Writes only what the reader benchmarks need: no content archives, no 100000-entry or 129-entry
// books, and no zips.
PerfFiles MakeReaderBooks(const std::string& folder) {
  PerfFiles f;
  std::fprintf(stderr, "making the two-entry and the million-entry book...\n");
  const BookParts parts = buildParts(folder);
  writeSmallBook(f, folder, parts);
  f.program1m = (fs::path(folder) / "program-1m").string();
  f.book1m = (fs::path(folder) / "book-1m.bbg").string();
  writeMillionBook(f.program1m, f.book1m, parts);
  f.firstNote = noteId(1) + ".SKK";
  return f;
}

}  // namespace brenquil::bench
