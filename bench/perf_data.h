#pragma once

// The files the performance table measures, made once per run in a work folder.
#include <string>

namespace brenquil::bench {

inline constexpr char kPassword[] = "bench password";

struct PerfFiles {
  std::string content;        // the mixed content, as a file
  std::string ours;           // that content as one member: mode 1, AES-128
  std::string zipCrypto;      // the same content, deflate level 1, traditional ZIP encryption
  std::string zipAes;         // the same content, deflate level 1, AES-256 (made by the 7z command)
  std::string smallProgram;   // a program file carrying a two-entry book
  std::string program100k;    // a program file carrying a book of 100,000 entries
  std::string book100k;       // the same book as a .bbg file
  std::string zip100k;        // a ZIP archive with as many entries
  std::string program1g;      // a program file carrying a book of 1 GiB
  std::string smallBook;      // the two-entry book as a .bbg file
  std::string program1m;      // a program file carrying a book of 1,000,000 entries, three levels deep
  std::string book1m;         // the same book as a .bbg file
  std::string zip1m;          // a ZIP archive with as many entries
  std::string firstNote;      // the member name of the first note of every book
};

// Makes every file below `folder`; progress goes to stderr.
PerfFiles MakePerfFiles(const std::string& folder, const std::string& content);
// Makes only the books of the reader's rows: the two-entry book and the million-entry book
// (smallProgram, smallBook, program1m, book1m, firstNote).
PerfFiles MakeReaderBooks(const std::string& folder);

// Runs a command line through the shell with output discarded; its exit status.
int RunQuiet(const std::string& command);

}  // namespace brenquil::bench
