#include "tools/book/book_file.h"

#include <limits>

#include "base/error.h"
#include "book/core/book_offset.h"

namespace brenquil::tool {

void OpenBookArchive(const std::string& path, BookFile& book) {
  book.offset = LocateAppendedBook(path).offset;
  book.stream = std::make_unique<TReadOnlyFileStream>(path, book.offset, std::numeric_limits<std::int64_t>::max());
  book.archive.OpenArchive(*book.stream, false);
  // A rebuilt directory has lost the comment that holds the book header with the end record;
  // what it lacks is said instead of "not a book".
  if (const std::string notice = RebuiltDirectoryNotice(book.archive, path); !notice.empty())
    throw Error(ErrorKind::BookFormat, notice);
  const std::optional<BookHeader> header = BookHeaderOf(book.archive);
  if (!header) throw Error(ErrorKind::BookFormat, path + ": not a book: the archive has no book header");
  book.header = *header;
  book.archive.Password = book.header.archivePassword;
}

void OpenBookFile(const std::string& path, BookFile& book) {
  OpenBookArchive(path, book);
  std::string text;
  book.archive.ExtractToString("[st].txt", text);
  book.st = ParseStTxt(text);
}

bool BookPasswordGiven(const BookFile& book, const std::vector<std::string>& given) {
  return BookPasswordMatches(book.st.bookPassword(), given);
}

std::vector<TocNode> ReadToc(const BookFile& book) {
  TocBuild toc = BuildToc(book.st.lines, FirstTocLine(book.header.version));
  if (toc.error) throw *toc.error;
  return std::move(toc.nodes);
}

}  // namespace brenquil::tool
