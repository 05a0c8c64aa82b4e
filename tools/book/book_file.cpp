#include "tools/book/book_file.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "book/core/book_offset.h"
#include "book/core/code_page.h"

namespace brenquil::tool {

void OpenBookFile(const std::string& path, BookFile& book) {
  book.offset = LocateAppendedBook(path).offset;
  book.stream = std::make_unique<TReadOnlyFileStream>(path, book.offset, std::numeric_limits<std::int64_t>::max());
  book.archive.OpenArchive(*book.stream, false);
  // A plain archive has no comment or another one: its header cannot be read, or it lacks the marker.
  const std::string notABook = path + ": not a book: the archive has no book header";
  const std::string comment = book.archive.GetFileComment();
  if (comment.empty()) throw std::runtime_error(notABook);
  try {
    book.header = ParseBookHeader(comment);
  } catch (const std::exception&) {
    throw std::runtime_error(notABook);
  }
  if (book.header.marker != 'A') throw std::runtime_error(notABook);
  book.archive.Password = book.header.archivePassword;
  std::string text;
  book.archive.ExtractToString("[st].txt", text);
  book.st = ParseStTxt(text);
}

bool BookPasswordGiven(const BookFile& book, const std::vector<std::string>& given) {
  const std::string& password = book.st.bookPassword();
  if (password.empty()) return true;
  const std::string typed = AnsiToUtf8(password).value_or(password);
  return std::find(given.begin(), given.end(), typed) != given.end();
}

std::vector<TocNode> ReadToc(const BookFile& book) {
  TocBuild toc = BuildToc(book.st.lines, FirstTocLine(book.header.version));
  if (toc.error) throw std::runtime_error(*toc.error);
  return std::move(toc.nodes);
}

}  // namespace brenquil::tool
