#pragma once

// A book's members read and replaced in memory, with the archive password of its header: for
// tests that build a book and then change one note behind the book's back.
#include <string>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "book/core/book_header.h"

namespace brenquil::test {

inline std::string BookMember(const std::string& book, const std::string& name) {
  TMemoryStream stream(book);
  TArchiver archive;
  archive.OpenArchive(stream, false);
  archive.Password = ParseBookHeader(archive.GetFileComment()).archivePassword;
  std::string bytes;
  archive.ExtractToString(name, bytes);
  return bytes;
}

// The book's bytes with the member `name` replaced by `bytes`.
inline std::string WithBookMember(const std::string& book, const std::string& name, const std::string& bytes) {
  TMemoryStream stream(book);
  TArchiver archive;
  archive.OpenArchive(stream, false);
  archive.Password = ParseBookHeader(archive.GetFileComment()).archivePassword;
  archive.BeginUpdate();
  archive.AddFromString(name, bytes, 32);
  archive.EndUpdate();
  archive.CloseArchive();
  return stream.DataString();
}

}  // namespace brenquil::test
