/*
 * Reads one note of the open book for searching. It opens the note's own archive and parses the
 * note's settings to learn whether it has a password. Unless only the settings are asked for, it
 * then extracts the plain text of the body and, when the settings say there is one, of the pop-up
 * document. NotePasswordMatches compares a typed UTF-8 answer with that stored password in the
 * book's code page.
 */
#include "search/core/book_notes.h"

#include "archive/archiver.h"
#include "book/core/note_archive.h"
#include "base/code_page.h"
#include "book/core/note_settings.h"
#include "book/core/text_scrambler.h"
#include "richview/core/rvf.h"
#include "search/core/plain_text.h"

namespace brenquil {
namespace {

// The plain text of a document member; empty when the member does not load as a document.
std::string documentText(TArchiver& note, const std::string& member) {
  std::string rvf;
  note.ExtractToString(member, rvf);
  const Result<Document> doc = ReadRvf(reinterpret_cast<const std::uint8_t*>(rvf.data()), rvf.size());
  // A member that fails to parse as RVF gives an empty text rather than an error, so one broken
  // document does not stop the note from being searched.
  if (!doc) return {};
  return DocumentPlainText(doc.value()).text;
}

}  // namespace

BookNote ReadBookNote(TBaseArchiver& book, const NoteNodeData& entry, NoteParts parts) {
  BookNote out;
  out.text.id = entry.NoteId;
  // A title that does not convert keeps its raw bytes, so the title is never lost.
  out.text.title = AnsiToUtf8(entry.Title).value_or(entry.Title);

  NoteArchive opened(book, entry.NoteId);
  TArchiver& note = opened.archive();

  std::string settingsText;
  note.ExtractToString(entry.NoteId + kNoteSettingsSuffix, settingsText);
  const NoteSettings settings = ParseNoteSettings(settingsText);
  if (!settings.scrambledPassword.empty()) out.password = UnscrambleText(settings.scrambledPassword, 11);
  // Locked is derived only from a stored password being present; an empty scrambled string means
  // an open note.
  out.text.locked = !settings.scrambledPassword.empty();
  if (parts == NoteParts::Settings) return out;

  out.text.body = documentText(note, entry.NoteId + kNoteTextSuffix);
  if (settings.hasPopup) out.text.popup = documentText(note, entry.NoteId + kNotePopupSuffix);
  return out;
}

bool NotePasswordMatches(const BookNote& note, const std::string& typed) {
  if (!note.text.locked) return true;
  if (typed.empty()) return false;  // the reader refuses an empty answer too
  // A typed answer that has no form in the book's code page gives no value and so never matches.
  const auto ansi = Utf8ToAnsi(typed);
  return ansi && *ansi == note.password;
}

}  // namespace brenquil
