#pragma once

// The one error type of everything above the archive library: books, search, reading, the
// tool and the picture decoders. An error carries its kind, so a caller decides how to show it
// by asking, not by guessing from the type or the text, and a message that is always UTF-8:
// book text quoted in a message is converted where it is thrown. The archive library keeps its
// own family (archive/archive_error.h).
#include <stdexcept>
#include <string>
#include <string_view>

namespace brenquil {

enum class ErrorKind {
  BookFormat,   // a book or its texts (header, table of contents, settings, link) unreadable as such
  Scramble,     // a scrambled text that does not unscramble
  SearchIndex,  // a search index that cannot be built, read or searched
  Document,     // note text in our document format that cannot be read
  Picture,      // a picture the window cannot decode; the message names it
  Jpeg,         // JPEG bytes that libjpeg refuses
  Source,       // a book's source folder, "file:line: problem"
  File,         // a file or folder on disk that cannot be made, read or used as asked; named
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, std::string message);
  ErrorKind kind() const { return kind_; }
  // The message alone, UTF-8. what() is the text a user reads: the message with the prefix
  // its kind is shown with ("search index: " for the index), so no caller adds or strips one.
  const std::string& message() const { return message_; }
  friend bool operator==(const Error& a, const Error& b) { return a.kind_ == b.kind_ && a.message_ == b.message_; }

 private:
  ErrorKind kind_;
  std::string message_;
};

// Book text (ANSI code page) for a message: UTF-8, byte for byte as Latin-1 where the code page
// cannot read it, so a damaged line still shows what it holds.
std::string BookTextForMessage(std::string_view ansi);

}  // namespace brenquil
