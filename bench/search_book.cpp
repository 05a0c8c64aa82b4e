/*
 * Builds the synthetic book the search benchmark works on, the same for the same seed.
 * MakeSearchBook draws each note from MixedText and turns its body, and its pop-up when it has
 * one, into an RVF document. It packs these with the note's settings into a note archive of its
 * own and appends the note's outline line to stTxt. It also keeps the plain text that the index
 * and the scan read. WriteSearchBook then wraps stTxt, the note archives and the index into one
 * book archive under the header comment and its password.
 */
#include "bench/search_book.h"

#include <cstdio>

#include "archive/stream.h"
#include "bench/book_writer.h"
#include "bench/mixed_text.h"
#include "book/core/book_header.h"
#include "base/code_page.h"
#include "book/core/note_settings.h"
#include "book/core/text_scrambler.h"
#include "richview/core/rvf.h"
#include "richview/core/txt_style.h"
#include "search/core/index_format.h"
#include "search/core/plain_text.h"
#include "tools/book/archive_writer.h"
#include "tools/book/book_builder.h"

namespace brenquil::bench {
namespace {

constexpr char kArchivePassword[] = "search bench archive";
constexpr char kNoteArchivePassword[] = "search bench note";

// "BQ" followed by n zero-padded to 16 digits, so n = 42 gives BQ0000000000000042.
std::string noteId(std::size_t n) {
  char id[32];
  std::snprintf(id, sizeof id, "BQ%016zu", n);
  return id;
}

Document documentOf(const std::vector<std::string>& paragraphs) {
  Document doc;
  doc.styles = TxtStyle();
  for (const std::string& p : paragraphs) {
    Item item;
    item.startsParagraph = true;
    item.text = p;
    doc.items.push_back(std::move(item));
  }
  return doc;
}

std::string rvfOf(const Document& doc) {
  const auto bytes = WriteRvf(doc);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

SearchBook MakeSearchBook(std::size_t count, std::size_t averageBytes, std::uint32_t seed) {
  SearchBook book;
  MixedText text(seed);
  // Scrambled once: every note archive of this book shares its comment, and every locked note
  // its password, which changes nothing that is measured.
  const std::string noteComment = MakeNoteArchiveComment(kNoteArchivePassword);
  const std::string scrambledPassword = ScrambleText(Utf8ToAnsi(kLockedNotePassword).value(), 11);
  book.stTxt = "\r\nBrenquil book\r\n\r\nSearch bench%~,%~,\r\n";
  // Eight more empty lines complete the header block, which comes ahead of the outline entries.
  for (int i = 4; i < 12; ++i) book.stTxt += "\r\n";
  for (std::size_t n = 1; n <= count; ++n) {
    // Mostly short notes and a few long ones, as a notebook has them.
    std::size_t size = averageBytes / 4 + text.next() % (averageBytes * 3 / 4) + text.next() % (averageBytes * 3 / 4);
    if (text.next() % 50 == 0) size *= 4;
    const MixedNote note = text.note(size * 9 / 10);
    const std::string id = noteId(n);
    const Document body = documentOf(note.paragraphs);

    NoteText searched{id, note.title, DocumentPlainText(body).text, {}, note.locked};
    // Slot 0 is the settings and slot 1 the text, with the pop-up appended as slot 2. The settings
    // are written last because hasPopup is known only after the pop-up check.
    std::vector<tool::NewMember> members(2);
    NoteSettings settings;
    if (note.locked) settings.scrambledPassword = scrambledPassword;
    members[1] = {id + kNoteTextSuffix, rvfOf(body), 32};
    if (!note.popup.empty()) {
      const Document popup = documentOf(note.popup);
      searched.popup = DocumentPlainText(popup).text;
      members.push_back({id + kNotePopupSuffix, rvfOf(popup), 32});
      settings.hasPopup = true;
    }
    members[0] = {id + kNoteSettingsSuffix, FormatNoteSettings(settings), 32};
    book.notes.push_back(tool::WriteArchive(noteComment, kNoteArchivePassword, members));

    TocNode entry;
    entry.data.NoteId = id;
    entry.data.LockFlags = note.locked ? "1" : "0";
    entry.data.Title = Utf8ToAnsi(note.title).value();
    entry.depth = n % 10 == 1 ? 0 : 1;  // a chapter and its nine notes
    // Notes 1, 11, 21 and so on are chapters. A note's parent is its chapter's zero-based
    // position, so note 15 gets 10, the index of note 11.
    entry.parent = entry.depth == 0 ? -1 : static_cast<int>((n - 1) / 10 * 10);
    const std::string line = FormatTocEntry(entry.data, entry.depth);
    book.stTxt += line + "\r\n";
    entry.data = ParseTocEntry(line);  // the columns as the reader reads them
    book.toc.push_back(std::move(entry));
    book.textBytes += searched.title.size() + searched.body.size() + searched.popup.size();
    book.texts.push_back(std::move(searched));
  }
  return book;
}

std::string WriteSearchBook(const SearchBook& book, const std::vector<std::uint8_t>& index) {
  std::vector<BenchMember> members;
  members.push_back({"[st].txt", &book.stTxt});
  for (std::size_t i = 0; i < book.notes.size(); ++i)
    members.push_back({book.toc[i].data.NoteId + kNoteArchiveSuffix, &book.notes[i]});
  const std::string db(index.begin(), index.end());
  const int mode = static_cast<int>(tool::IndexCompressionMode(db.size()));
  // members holds db by pointer, so db must live until WriteBookArchive returns. An empty index
  // adds no member, which gives a book that searches by scanning.
  if (!index.empty()) members.push_back({kSearchIndexMember, &db, mode});
  TMemoryStream out;
  WriteBookArchive(out, MakeBookHeaderComment(310, kArchivePassword), kArchivePassword, members);
  return out.DataString();
}

}  // namespace brenquil::bench
