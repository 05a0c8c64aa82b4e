// brenquil-book: the command-line tool for archives, books and schemes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "brenquil/settings.h"
#include "tools/book/command.h"

namespace brenquil::tool {

// The entry point of each command, each in a file of its own; kCommands below binds each one to
// its name.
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
int RunExport(Args args);
int RunServe(Args args);

namespace {

// Shared by extract and test, whose password also opens a book's book password; list and add word
// their own.
constexpr OptionHelp kPassword = {"--password PW", "the password of encrypted members; of a book, the book password"};
constexpr OptionHelp kQuiet = {"-q", "no progress line"};

// Each command's option table, printed by printCommandHelp in the order given, its flags aligned
// to the longest flag.
constexpr OptionHelp kListOptions[] = {
    {"--password PW", "the password of encrypted members"},
    {"--tsv", "one member per line, tab-separated (below)"},
};
constexpr OptionHelp kExtractOptions[] = {
    {"-d DIR", "extract into DIR (created when missing) instead of the current folder"},
    {"-o FILE", "write the one member NAME finds to FILE; -o - writes it to standard output"},
    kPassword,
    {"--overwrite", "replace files that exist"},
    {"--skip-existing", "leave files that exist as they are"},
    kQuiet,
};
constexpr OptionHelp kTestOptions[] = {kPassword, {"-q", "no progress line; print only failures"}};
constexpr OptionHelp kCreateOptions[] = {
    {"--comment TEXT", "the archive comment"},
    {"--password PW", "encrypt every member with PW"},
    {"--mode 0-9", "compression mode: 0 stores, 1 is fast (the default), 9 packs tightest"},
    {"--native", "members in the block format (the default, except for a .zip ARCHIVE)"},
    {"--standard", "standard ZIP members, stored or deflated (the default for a .zip ARCHIVE)"},
    {"--algorithm A", "zlib (the default) or bzip2; --native members only"},
    {"--crypto 0-7", "cipher: 0 AES-128 (the default), 1 AES-256, 2 DES, 3 3DES, 4 Blowfish, 5 Twofish-128, "
                     "6 Twofish-256, 7 Square"},
    {"--force", "replace an archive that exists"},
    kQuiet,
};
constexpr OptionHelp kAddOptions[] = {
    {"--password PW", "encrypt the added members with PW; of a book, the book password"},
    {"--mode 0-9", "compression mode of the added members"},
    {"--native", "members in the block format (the default, except for a ZIP file)"},
    {"--standard", "standard ZIP members, stored or deflated (the default for a ZIP file)"},
    kQuiet,
};
constexpr OptionHelp kBuildOptions[] = {
    {"--no-index", "leave the search index out"},
    {"-q", "no progress line and no summary; warnings still show"},
};
constexpr OptionHelp kInfoOptions[] = {
    {"--password PW", "the book password, to show a protected outline, or a locked entry's; may be repeated"}};
constexpr OptionHelp kSearchOptions[] = {
    {"--password PW", "the book password or a note's password; may be repeated"},
    {"--limit N", "show at most N hits (20 without it)"},
    {"--tsv", "one hit per line, tab-separated (below)"},
};
constexpr OptionHelp kExportOptions[] = {
    {"--epub OUT.epub", "write an EPUB 3 book"},
    {"--html DIR", "write a static site into DIR (created when missing)"},
    {"--note ID|PATH", "only this entry and its branch: a NoteId or a title path A/B"},
    {"--password-file FILE", "passwords of locked notes and entries: NoteId or title path, a tab, the password"},
    {"--password PW", "the book password"},
    {"--force", "write into a DIR that is not empty (files the export does not write stay)"},
};
constexpr OptionHelp kServeOptions[] = {
    {"--address A", "listen on address A, IPv4 or IPv6 (127.0.0.1 without it: this machine only)"},
    {"--port N", "listen on port N (8080 without it; 0 lets the system choose)"},
    {"--threads N", "answer with N threads (one per processor without it)"},
    {"--no-locked", "serve no locked entry (not even its title), no note with its own password, no download"},
};
constexpr OptionHelp kSchemeOptions[] = {{"--name NAME", "the scheme's name (the file name without its extension)"}};

// Text printed after a command's options by printCommandHelp; kBuildDetails holds the only
// {codepage}, which is replaced there by the ANSI code page.
constexpr char kListDetails[] =
    "The table shows each member's size, packed size, how much packing saved, the time it was\n"
    "stored (local time), its method (stored, zlib-1 to zlib-9, bzip2-1 to bzip2-9, ppm, deflate)\n"
    "and cipher (- for none, AES-128, AES-256, DES, 3DES, Blowfish, Twofish-128, Twofish-256,\n"
    "Square, zip for the traditional ZIP cipher).\n"
    "list --tsv writes one member per line, its fields separated by tabs: name, size, packed size,\n"
    "modified (ISO 8601, local time: 2024-05-01T13:45:10), CRC-32 (8 hex digits), method, cipher,\n"
    "attributes (hex). In names a tab, line feed, carriage return and backslash are written\n"
    "\\t \\n \\r \\\\, other control characters and bytes that are not UTF-8 \\xNN.\n";
constexpr char kExtractDetails[] =
    "Without NAME every member is extracted. A NAME may be a mask (*.txt, notes/*, a?.md): it\n"
    "matches a member's whole name or the part after its last /. Folders are made as the names\n"
    "say; a name that would leave DIR (an absolute path, a .. part) is refused, and a link found\n"
    "where a file goes is replaced, never written through. A file that exists is left alone and\n"
    "named (exit 1) unless --overwrite or --skip-existing is given.\n"
    "With -o, a NAME that finds more than one member is an error (exit 2). FILE is written beside\n"
    "itself and renamed into place once the member is whole and checked: a failure leaves FILE as\n"
    "it was; FILE keeps its mode, and a link named FILE keeps pointing to the file, which gets the\n"
    "member. A FILE that is no regular file (a pipe, /dev/null) is written as it is.\n";
constexpr char kTestDetails[] =
    "Reads every member and checks its CRC without writing anything. Prints \"N members OK\",\n"
    "or each member that failed with the reason (exit 1; exit 3 when only passwords failed).\n";
constexpr char kCreateDetails[] =
    "A PATH that is a file is stored under that path (sub/a.txt); a folder is stored with every\n"
    "file below it under paths that start with the folder as named (sub/a.txt, sub/b/c.txt), its\n"
    "empty folders as folder entries. NAME=PATH stores PATH under NAME instead (a folder's files\n"
    "under NAME/...). Absolute paths and paths with .. need a NAME. An ARCHIVE that exists is\n"
    "refused unless --force is given; add changes an archive instead.\n"
    "Members are coded in the block format that only Brenquil reads, or, in an ARCHIVE named .zip\n"
    "and with --standard, as standard ZIP members that every ZIP reader reads: deflated at the\n"
    "mode's level, stored with --mode 0 or when deflate does not make a file smaller; names that\n"
    "are not ASCII in UTF-8; Zip64 records for files of 4 GiB and more. Standard members cannot\n"
    "be encrypted.\n";
constexpr char kAddDetails[] =
    "Adds or replaces members as create stores them, in one commit: when it fails the archive\n"
    "stays as it was. A ZIP file (one whose end record is the ZIP family's: made by another\n"
    "program, or by create as a .zip) gets standard ZIP members, other archives and books members\n"
    "in the block format; --native and --standard choose otherwise. Standard members cannot be\n"
    "encrypted.\n";
constexpr char kBuildDetails[] =
    "Builds a book from a folder of Markdown notes (docs/book-source.md) with its search index and\n"
    "prints what it holds: entries, notes, pictures, attachments, the book's size and the time it\n"
    "took. Problems name their file and line. Text is written in the book's code page ({codepage});\n"
    "text that code page cannot hold is an error.\n";
constexpr char kSearchDetails[] =
    "Finds notes by their words and Chinese characters (\"two words\" in quotes: a phrase) and\n"
    "prints, best first, a note's id, the titles of its entry and its ancestors (A / B / C) and a\n"
    "piece of its text with the hits in bold on a terminal, else between [ and ]. With --tsv one hit\n"
    "per line: id, titles and piece separated by tabs and escaped as in list --tsv, the hits\n"
    "between \\[ and \\] (a backslash of the text is always \\\\). BOOK is a .bbg file or a reader\n"
    "carrying a book. A note with its own password is searched only when one of the --password\n"
    "values is that password. Without a usable search index every note is read (slower). Exit 1\n"
    "when nothing matched.\n";
constexpr char kServeDetails[] =
    "Serves the books to browsers: a library page, each book's outline and notes, search in one\n"
    "book or all of them, title suggestions, downloads of the .bbg and an OPDS catalog (/opds) for\n"
    "reading apps. A FOLDER serves every book in it (.bbg files and reader copies carrying a book),\n"
    "and books added to it or removed are seen at the next request; a book replaced on disk is\n"
    "opened again. A book password or a locked entry's password is asked on a page and remembered\n"
    "for that browser until the server stops or the browser has been away for eight hours; it is\n"
    "never written anywhere. Ctrl+C or SIGTERM stops the server. docs/serve.md tells how to reach\n"
    "it from a phone and how to put it behind a proxy with TLS.\n";

constexpr char kExportDetails[] =
    "Writes the book, or with --note one entry's branch, as an EPUB 3 book (one page per note, the\n"
    "outline as its navigation, its pictures and attachments, a cover from the title and the icon)\n"
    "or as a static site (index.html with the outline, one page per note with the path of titles,\n"
    "previous and next, the pictures and attachments in a folder beside each page). Links between\n"
    "pages are relative: the folder works from a disk and from any web server. A locked note, and\n"
    "the branch of a locked entry, are written only when the password file gives their password;\n"
    "what is left out is named on stderr (exit 1). A DIR that exists must be empty unless --force\n"
    "is given; the export never removes a file. The EPUB is written beside OUT.epub and renamed\n"
    "into place once whole.\n";

// The table that main, FindCommand and both help printers work from: name, usage, one-line
// summary, run function, options and details. Its order is the order of the general help. Comment,
// bind, scramble and unscramble give neither options nor details, and info and scheme give no
// details.
const Command kCommands[] = {
    {"list", "ARCHIVE [options]", "list the members of an archive", RunList, kListOptions, kListDetails},
    {"extract", "ARCHIVE [NAME|MASK ...] [options]", "extract members into a folder, or one member to a file",
     RunExtract, kExtractOptions, kExtractDetails},
    {"test", "ARCHIVE [options]", "read every member and check it", RunTest, kTestOptions, kTestDetails},
    {"create", "ARCHIVE [options] PATH|NAME=PATH ...", "create an archive from files and folders", RunCreate,
     kCreateOptions, kCreateDetails},
    {"add", "ARCHIVE [options] PATH|NAME=PATH ...", "add or replace members of an archive", RunAdd, kAddOptions,
     kAddDetails},
    {"comment", "ARCHIVE", "print the archive comment's raw bytes and a line break", RunComment},
    {"build", "SRC OUT.bbg [options]", "build a book from a folder of Markdown notes", RunBuild, kBuildOptions,
     kBuildDetails},
    {"info", "FILE [options]", "show where a book starts, its title, version, index and outline", RunInfo,
     kInfoOptions},
    {"search", "BOOK QUERY [options]", "find the notes of a book that hold QUERY", RunSearch, kSearchOptions,
     kSearchDetails},
    {"export", "BOOK --epub OUT.epub | --html DIR [options]", "write a book as EPUB 3 or as a static site", RunExport,
     kExportOptions, kExportDetails},
    {"serve", "BOOK|FOLDER ... [options]", "serve books to web browsers", RunServe, kServeOptions, kServeDetails},
    {"bind", "PROGRAM BOOK.bbg OUT", "append a book to a copy of the reader", RunBind},
    {"scheme", "DIR OUT.fce [options]", "build a scheme file from pictures and sizes", RunScheme, kSchemeOptions},
    {"scramble", "MODE TEXT", "scramble TEXT with a scrambler mode and print the number line", RunScramble},
    {"unscramble", "MODE TEXT", "unscramble a number line with a scrambler mode and print the text",
     RunUnscramble},
};

// Writes one space for each column from `shown` up to `width`; nothing when the text already fills
// the width or passes it.
void pad(std::ostream& out, std::size_t shown, std::size_t width) {
  for (std::size_t i = shown; i < width; ++i) out << ' ';
}

// The general help, printed to stdout when asked for and to stderr after a usage error or an
// unknown command.
void printHelp(std::ostream& out) {
  out << "usage: brenquil-book COMMAND [ARGS]\n"
         "       brenquil-book COMMAND --help\n\n"
         "Inspect, extract and create Brenquil archives, build books and schemes.\n\ncommands:\n";
  // Summaries line up two columns past the longest command name: with "unscramble" at 10
  // characters, every name is padded to 12, so "list" gets 8 spaces.
  std::size_t width = 0;
  for (const Command& c : kCommands) width = std::max(width, std::strlen(c.name));
  for (const Command& c : kCommands) {
    out << "  " << c.name;
    pad(out, std::strlen(c.name), width + 2);
    out << c.summary << '\n';
  }
  // The OEM code page in which names are stored is printed from the settings, not fixed in the
  // text.
  out << "\nbrenquil-book COMMAND --help shows a command's arguments and options.\n"
         "Names are read and shown in UTF-8 and stored in the archive's code page ("
      << settings::kOemCodePage
      << "); names\n"
         "flagged as UTF-8 in ZIP files stay UTF-8. Long operations show a progress line on a\n"
         "terminal.\n"
         "A book (a .bbg file or a reader carrying one) is read with its own archive password;\n"
         "extract, test and add ask for its book password (--password), if it has one. An archive\n"
         "whose directory had to be rebuilt from what remains of it ends any command with exit 1.\n"
         "\nexit codes: 0 success, 1 error, 2 usage, 3 wrong or missing password\n";
}

// A command's own help: its usage line, its summary with a full stop, then its options and details
// when it has them.
void printCommandHelp(const Command& c, std::ostream& out) {
  out << "usage: brenquil-book " << c.name << ' ' << c.usage << "\n\n" << c.summary << ".\n";
  if (!c.options.empty()) {
    out << "\noptions:\n";
    // The options are aligned as the commands are in printHelp, two columns past the longest flag
    // of this command alone.
    std::size_t width = 0;
    for (const OptionHelp& o : c.options) width = std::max(width, std::strlen(o.flag));
    for (const OptionHelp& o : c.options) {
      out << "  " << o.flag;
      pad(out, std::strlen(o.flag), width + 2);
      out << o.text << '\n';
    }
  }
  std::string details = c.details;
  // Every {codepage} is replaced, not only the first; 10 is the length of "{codepage}", and the
  // search can start from the front again since the digits put in its place never form the marker.
  for (std::size_t at; (at = details.find("{codepage}")) != std::string::npos;)
    details.replace(at, 10, std::to_string(settings::kAnsiCodePage));
  // A command without details ends its help after the options.
  if (!details.empty()) out << '\n' << details;
}

}  // namespace

// Lets main walk the table without seeing it, since kCommands has internal linkage.
std::span<const Command> AllCommands() { return kCommands; }

// Gives a Run function its own table row for its usage and help texts.
const Command& FindCommand(const char* name) {
  for (const Command& c : kCommands)
    if (std::strcmp(c.name, name) == 0) return c;
  // A name missing from the table is a mistake in this program rather than in its input, so
  // nothing is returned and the process ends.
  std::abort();  // only called with the names of the table above
}

// Prints the problem, when there is one, then the command's usage line and a pointer to its
// --help, all on stderr; the usage exit code is returned so a caller can hand it straight back.
int UsageError(const Command& command, const std::string& problem) {
  if (!problem.empty()) std::cerr << "brenquil-book " << command.name << ": " << problem << '\n';
  std::cerr << "usage: brenquil-book " << command.name << ' ' << command.usage << '\n'
            << "(brenquil-book " << command.name << " --help for more)\n";
  return kExitUsage;
}

}  // namespace brenquil::tool

// Dispatches on the first argument: the help forms, --version, or a command name, whose Run
// function gets the remaining arguments and whose return value is the exit code.
int main(int argc, char** argv) {
  using namespace brenquil::tool;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // No command at all is a usage error: the general help goes to stderr and the exit code is the
  // usage one.
  if (args.empty()) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // "help NAME" with exactly one known NAME gives that command's help; any other count or an
    // unknown name falls back to the general help, still with exit 0.
    if (args.size() == 2) {
      for (const Command& c : AllCommands())
        if (args[1] == c.name) {
          printCommandHelp(c, std::cout);
          return kExitOk;
        }
    }
    printHelp(std::cout);
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "brenquil-book " << brenquil::settings::kVersion << '\n';
    return kExitOk;
  }
  // Commands are matched by their exact name; no abbreviation is taken.
  for (const Command& c : AllCommands()) {
    if (args[0] != c.name) continue;
    const Args rest = Args(args).subspan(1);
    // A --help or -h anywhere after the command name shows its help in place of running it, even
    // where it stands as another option's value.
    if (std::find_if(rest.begin(), rest.end(), [](const std::string& a) { return a == "--help" || a == "-h"; }) !=
        rest.end()) {
      printCommandHelp(c, std::cout);
      return kExitOk;
    }
    // The command gets its arguments without its own name, so its first positional argument is at
    // index 0 of what it parses.
    return c.run(rest);
  }
  // An unknown command is named on stderr before the general help, and ends with the usage exit
  // code.
  std::cerr << "brenquil-book: unknown command '" << args[0] << "'\n";
  printHelp(std::cerr);
  return kExitUsage;
}
