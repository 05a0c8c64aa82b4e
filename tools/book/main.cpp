// brenquil-book: the command-line tool for archives, books and schemes.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "brenquil/settings.h"
#include "tools/book/command.h"

namespace brenquil::tool {

int RunScramble(Args args);
int RunUnscramble(Args args);
int RunList(Args args);
int RunExtract(Args args);
int RunTest(Args args);
int RunComment(Args args);
int RunCreate(Args args);
int RunAdd(Args args);
int RunBuild(Args args);
int RunInfo(Args args);
int RunBind(Args args);
int RunScheme(Args args);
int RunSearch(Args args);

namespace {

const Command kCommands[] = {
    {"scramble", "MODE TEXT", "scramble TEXT with a scrambler mode and print the number line", RunScramble},
    {"unscramble", "MODE TEXT", "unscramble a number line with a scrambler mode and print the text", RunUnscramble},
    {"list", "ARCHIVE [--password PW] [--tsv]", "list the members of an archive", RunList},
    {"extract", "ARCHIVE MEMBER [-o FILE] [--password PW]", "write one member to FILE or standard output",
     RunExtract},
    {"test", "ARCHIVE [--password PW]", "extract every member to nowhere and report failures", RunTest},
    {"comment", "ARCHIVE", "print the archive comment's raw bytes", RunComment},
    {"create",
     "ARCHIVE [--comment TEXT] [--password PW] [--mode 0-9] [--algorithm zlib|bzip2] [--crypto 0-7] NAME=FILE...",
     "create an archive from files", RunCreate},
    {"add", "ARCHIVE [--password PW] [--mode 0-9] NAME=FILE...", "add or replace members in one commit", RunAdd},
    {"build", "SRC OUT.bbg [--no-index]", "build a book from a folder of Markdown notes, with its search index",
     RunBuild},
    {"info", "FILE [--password PW]", "show where a book starts, its title, version, index and outline", RunInfo},
    {"search", "BOOK QUERY [--password PW]... [--limit N] [--tsv]", "find the notes of a book that hold QUERY",
     RunSearch},
    {"bind", "PROGRAM BOOK.bbg OUT", "append a book to a copy of the reader", RunBind},
    {"scheme", "DIR OUT.fce [--name NAME]", "build a scheme file from pictures and sizes", RunScheme},
};

void printHelp(std::ostream& out) {
  out << "usage: brenquil-book COMMAND [ARGS]\n\n"
         "Inspect, extract and create Brenquil archives, books and schemes.\n\ncommands:\n";
  for (const Command& c : kCommands) {
    std::string head = std::string(c.name) + " " + c.usage;
    out << "  " << head;
    for (std::size_t i = head.size(); i < 34; ++i) out << ' ';
    out << ' ' << c.summary << '\n';
  }
  out << "\nnames are read and shown in UTF-8 and stored in the archive's code page (names flagged as\n"
         "UTF-8 in ZIP files stay UTF-8).\n"
         "list --tsv writes one member per line: name, size, packed size, CRC-32, E (encrypted) or -,\n"
         "method, attributes (hex), separated by tabs. In names a tab, line feed, carriage return and\n"
         "backslash are written \\t \\n \\r \\\\, other control characters and bytes that are not\n"
         "UTF-8 \\xNN (two hex digits).\n"
         "\nsearch finds notes by their words and Chinese characters (\"two words\" in quotes: a phrase)\n"
         "and prints, best first, a note's id, the titles of its entry and its ancestors (A / B / C) and\n"
         "a piece of its text with the hits in bold on a terminal, else between [ and ]. With --tsv\n"
         "one hit per line: id, titles and piece separated by tabs and escaped as in list --tsv, the\n"
         "hits between \\[ and \\] (a backslash of the text is always \\\\). BOOK is a .bbg file or a\n"
         "reader carrying a book. --password gives the book password and the passwords of locked\n"
         "notes, and may be repeated: a note with its own password is searched only when one of\n"
         "them is that password. Without a usable search index every note is read (slower). At most\n"
         "--limit hits are shown (20 without it); exit 1 when nothing matched.\n"
         "build writes the search index into the book unless --no-index is given (docs/search.md).\n"
         "\nexit codes: 0 success, 1 error, 2 usage, 3 wrong or missing password\n";
}

}  // namespace

std::span<const Command> AllCommands() { return kCommands; }

const Command& FindCommand(const char* name) {
  for (const Command& c : kCommands)
    if (std::strcmp(c.name, name) == 0) return c;
  std::abort();  // only called with the names of the table above
}

int UsageError(const Command& command, const std::string& problem) {
  if (!problem.empty()) std::cerr << "brenquil-book " << command.name << ": " << problem << '\n';
  std::cerr << "usage: brenquil-book " << command.name << ' ' << command.usage << '\n';
  return kExitUsage;
}

}  // namespace brenquil::tool

int main(int argc, char** argv) {
  using namespace brenquil::tool;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    printHelp(std::cout);
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "brenquil-book " << brenquil::settings::kVersion << '\n';
    return kExitOk;
  }
  for (const Command& c : AllCommands()) {
    if (args[0] == c.name) return c.run(Args(args).subspan(1));
  }
  std::cerr << "brenquil-book: unknown command '" << args[0] << "'\n";
  printHelp(std::cerr);
  return kExitUsage;
}
