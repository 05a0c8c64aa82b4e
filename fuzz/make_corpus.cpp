// Writes the seed corpora with our own writers: make_corpus OUT_DIR makes OUT_DIR/<target>/.
// Seeds are small on purpose: the fuzzer mutates them, it does not need realistic sizes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"
#include "book/core/note_settings.h"
#include "book/core/text_scrambler.h"
#include "book/core/toc.h"
#include "richview/core/markdown_import.h"
#include "richview/core/rvf.h"
#include "search/core/index_writer.h"
#include "skin/core/scheme_settings.h"

namespace fs = std::filesystem;
using namespace brenquil;

namespace {

// Output root for every seed. main sets it from its only argument before any seed is written, and
// seed builds each target folder under it.
fs::path g_out;

// Creates OUT_DIR/target and any missing parents, then writes the bytes as they are in binary
// mode, so seeds that hold NUL or high bytes keep them. A later seed with the same target and name
// replaces the earlier file.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path dir = g_out / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Both start images are 22 bytes: four signature bytes and then 18 zero bytes. archiveBytes opens
// one of them as the archive it fills, and archiveSeeds also writes each one unchanged as a seed.
const std::string kEmptyNative = std::string("\x41\x41\x05\x06", 4) + std::string(18, '\0');
const std::string kEmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

// One archive seed. `zip` picks which start image is used. `mode` goes to SetCompressionMode
// through a cast to unsigned. `password` both sets the archiver's Password and sets bit 0 of the
// seed's leading options byte.
struct ArchiveSeed {
  const char* name;
  bool zip;
  int mode;
  TArcCompressionAlgorithm algorithm;
  bool password;
};

std::string archiveBytes(const ArchiveSeed& s) {
  // The archive is built in memory from the chosen start image. The archiver lives in an inner
  // block so it is destroyed, along with anything it does then, before DataString takes the bytes.
  TMemoryStream stream(s.zip ? kEmptyZip : kEmptyNative);
  {
    TArchiver a;
    a.OpenArchive(stream, false);
    a.SetCompressionAlgorithm(s.algorithm);
    a.SetCompressionMode(static_cast<unsigned>(s.mode));
    if (s.password) a.Password = "secret";
    // All three members and the comment are added between BeginUpdate and EndUpdate. The members
    // are a short two-line text, a 303-byte text (300 'n' plus "end") under a backslash path, and
    // an empty member.
    a.BeginUpdate();
    a.AddFromString("[st].txt", "line one\nline two\n", 32);
    a.AddFromString("dir\\note.txt", std::string(300, 'n') + "end", 32);
    a.AddFromString("empty", "", 32);
    a.SetFileComment("comment");
    a.EndUpdate();
  }
  return stream.DataString();
}

void archiveSeeds() {
  const ArchiveSeed seeds[] = {
      {"native_zlib", false, 1, caZLIB, false},      {"native_stored", false, 0, caZLIB, false},
      {"native_bzip2", false, 6, caBZIP, false},     {"native_password", false, 1, caZLIB, true},
      {"zipfamily_zlib", true, 1, caZLIB, false},    {"zipfamily_password", true, 9, caBZIP, true},
  };
  for (const ArchiveSeed& s : seeds) {
    // The first byte picks the reading options: bit 0 gives the password.
    const char options = s.password ? '\x01' : '\x00';
    // The options byte goes in front of the archive bytes, which makes each seed one byte longer
    // than the archive. Password seeds get '\x01' so the fuzzer reads them with the password.
    seed("archive", s.name, options + archiveBytes(s));
  }
  // The untouched start images, with a zero options byte, give the fuzzer archives that have no
  // members at all.
  seed("archive", "empty_native", std::string(1, '\0') + kEmptyNative);
  seed("archive", "empty_zip", std::string(1, '\0') + kEmptyZip);
}

// Each of these four texts becomes two seeds: a Markdown seed as it stands, and an RVF seed of the
// document it imports to.
const char* const kMarkdown[] = {
    "# Title\n\nPlain *emphasis* **strong** `code`.\n",
    "- one\n- two\n  1. nested\n\n---\n\n> quote\n",
    "[jump](@02$note|id|x) and ![pic](p.png) and [web](https://example.org)\n",
    "| a | b |\n|---|---|\n| 1 | 2 |\n\n```\nblock\n```\n",
};

void textSeeds() {
  for (std::size_t i = 0; i < std::size(kMarkdown); ++i) {
    // The leading byte is i & 1. The Markdown fuzzer reads bit 0 as "serve a picture for every
    // path", so md1 and md3 run with the picture loader and md0 and md2 run without it.
    seed("markdown", "md" + std::to_string(i), std::string(1, static_cast<char>(i & 1)) + kMarkdown[i]);
    MarkdownOptions options;
    // The loader returns the same 12 bytes for every path, so the pictures the Markdown names are
    // loaded rather than missing when the RVF seeds are made.
    options.loadFile = [](const std::string&) -> std::optional<std::vector<std::uint8_t>> {
      return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    };
    // The RVF seeds are this program's own writer output, which are the documents the RVF fuzzer
    // must read and write back.
    const std::vector<std::uint8_t> rvf = WriteRvf(ImportMarkdown(kMarkdown[i], options).doc);
    seed("rvf", "doc" + std::to_string(i), std::string(rvf.begin(), rvf.end()));
  }

  // Entry `a` is a depth-1 node. Entry `b` starts as a copy of `a` and differs only in its id,
  // lock flags and title.
  NoteNodeData a;
  a.NoteId = "000000000000000001";
  a.LockFlags = "00000000";
  a.IconKind = "01";
  a.Title = "First entry";
  NoteNodeData b = a;
  b.NoteId = "000000000000000002";
  b.LockFlags = "10000000";
  b.Title = "Locked child";
  // Four lines and then seven empty lines (i = 4 to 10) make eleven lines before the first TOC
  // entry. The entries are a parent, a depth-2 child, and a second depth-1 entry that reuses `a`.
  std::string st = "password\nline2\nscheme.fce\nBook title%~,200%~,800\n";
  for (int i = 4; i < 11; ++i) st += "\n";
  st += FormatTocEntry(a, 1) + "\n" + FormatTocEntry(b, 2) + "\n" + FormatTocEntry(a, 1) + "\n";
  seed("st_txt", "book310", st);
  // This variant puts TOC entries from the first line, with CRLF line ends and depths 3 and 4.
  seed("st_txt", "book100", FormatTocEntry(a, 3) + "\r\n" + FormatTocEntry(b, 4) + "\r\n");

  NoteSettings n;
  n.backgroundMember = "bg.jpg";
  // The stored password is the mode-11 scrambled form of "pw". Both a filled-in note and a default
  // one are written, so the parser sees populated fields and empty ones.
  n.scrambledPassword = ScrambleText("pw", 11);
  n.hasPopup = true;
  n.popupCaption = "Pop";
  seed("settings_text", "note", FormatNoteSettings(n));
  seed("settings_text", "note_default", FormatNoteSettings(NoteSettings{}));
  // Of the 15 picture flags, only indexes 0 and 13 are set.
  std::array<bool, 15> pictures{};
  pictures[0] = pictures[13] = true;
  seed("settings_text", "scheme", FormatSchemeSettings("Caption", kDesignSizes, pictures));

  const char* const links[] = {"@01$mark", "@02$note|000000000000000001|Mmark", "@02$a|b|c|d|e|3,1,4,2",
                               "@03$https://example.org", "@04$file.pdf", "@05$line/rone", "@06$msg"};
  for (std::size_t i = 0; i < std::size(links); ++i) seed("link_text", "link" + std::to_string(i), links[i]);

  // The first byte is the mode. All of these values are below 128, so the scrambler fuzzer's
  // signed cast and "% 40" give back the same mode.
  for (const int mode : {0, 1, 11, 21, 24, 30}) {
    seed("scrambler", "mode" + std::to_string(mode),
         std::string(1, static_cast<char>(mode)) + ScrambleText("Some text 123", mode));
  }
  // '\x1e' is 30, so the scrambler fuzzer unscrambles this header comment in mode 30. It also
  // feeds the same text to ParseBookHeader.
  seed("scrambler", "book_header", std::string(1, '\x1e') + MakeBookHeaderComment(310, "archive pass"));

  // Search queries; after a line break, the text of one more note.
  const char* const queries[] = {"平方根", "方", "\"brown fox\" café", "用SQLite \"x 平方 y\"",
                                 "NEAR(a b) OR c:d ^e f*", "“平方 根”\n平方根 and 平方 Brown FOX 根号"};
  // The last query holds a line break. The query fuzzer searches with the part before it and
  // indexes the part after it as a fourth note.
  for (std::size_t i = 0; i < std::size(queries); ++i) seed("search_query", "query" + std::to_string(i), queries[i]);

  // The second note is locked (true). The index fuzzer unlocks N05, so both the locked and
  // unlocked paths have indexed data to reach.
  SearchIndexWriter index;
  index.add({"N01", "平方根", "一个数的平方根。Square root", "提示", false});
  index.add({"N05", "Locked", "The quick brown fox jumps over the lazy dog", "", true});
  const std::vector<std::uint8_t> indexBytes = index.finish();
  seed("search_index", "index", std::string(indexBytes.begin(), indexBytes.end()));
}

}  // namespace

// Takes exactly one argument, the output root. Any other count prints the usage and exits with 2
// before anything is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_corpus OUT_DIR\n";
    return 2;
  }
  g_out = argv[1];
  archiveSeeds();
  textSeeds();
  return 0;
}
