#pragma once

// A book read from a .bbg file or from a reader program carrying one, opened as the reader
// opens it: archive password from the header, "[st].txt" read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"
#include "book/core/toc.h"
#include "tools/book/archive_session.h"

namespace brenquil::tool {

struct BookFile {
  std::int64_t offset = 0;  // where the book starts in the file
  // The book's bytes, read from the file as the archive asks for them: a book may be a
  // gigabyte, of which a search reads the directory, the outline and a few notes.
  std::unique_ptr<TReadOnlyFileStream> stream;
  TArchiver archive;
  PasswordPolicy passwords{archive};
  BookHeader header;
  StTxt st;
};

// Opens the book in the file at `path` into `book`. Throws std::runtime_error when the archive
// is not a book or its directory had to be rebuilt, and the archive's errors.
void OpenBookFile(const std::string& path, BookFile& book);
// The same without reading "[st].txt": `book.st` stays empty, for a caller that reads it its own way.
void OpenBookArchive(const std::string& path, BookFile& book);

// True when the book has no password or one of `given` (UTF-8, from the command line) is it.
bool BookPasswordGiven(const BookFile& book, const std::vector<std::string>& given);

// The table of contents; throws std::runtime_error when it cannot be read whole.
std::vector<TocNode> ReadToc(const BookFile& book);

}  // namespace brenquil::tool
