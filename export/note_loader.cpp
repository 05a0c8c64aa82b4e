/*
 * Reads one note's archive out of a book into a LoadedNote and answers questions about it.
 * LoadNote always reads the settings and the text document. With NoteParts::Whole it also reads
 * the pop-up, the background picture and every other file member as an attachment. NoteOpensWith
 * checks a typed password against the unscrambled one. TargetsOf lists what links may land on in a
 * text.
 */
#include "export/note_loader.h"

#include <set>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "base/code_page.h"
#include "book/core/note_archive.h"
#include "book/core/text_scrambler.h"
#include "richview/core/rvf.h"

namespace brenquil::exporting {
namespace {

// A member that does not parse as RVF gives an empty Document instead of an error.
Document readDocument(TArchiver& note, const std::string& member) {
  std::string rvf;
  note.ExtractToString(member, rvf);
  Result<Document> doc = ReadRvf(reinterpret_cast<const std::uint8_t*>(rvf.data()), rvf.size());
  if (!doc) return {};
  return std::move(doc).value();
}

// When the name does not convert, ASCII bytes are kept and each byte of 0x80 or above becomes "_":
// "ab" followed by two high bytes gives "ab__".
std::string utf8Name(const std::string& ansi) {
  if (std::optional<std::string> utf8 = AnsiToUtf8(ansi)) return *utf8;
  std::string out;
  for (unsigned char c : ansi) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "_";
  return out;
}

}  // namespace

LoadedNote LoadNote(TBaseArchiver& book, const NoteNodeData& entry, NoteParts parts) {
  LoadedNote out;
  NoteArchive opened(book, entry.NoteId);
  TArchiver& note = opened.archive();

  const std::string settingsName = entry.NoteId + kNoteSettingsSuffix;
  const std::string textName = entry.NoteId + kNoteTextSuffix;
  const std::string popupName = entry.NoteId + kNotePopupSuffix;
  std::string settingsText;
  note.ExtractToString(settingsName, settingsText);
  out.settings = ParseNoteSettings(settingsText);
  // Any non-empty scrambled password marks the note locked.
  out.locked = !out.settings.scrambledPassword.empty();
  if (out.locked) out.password = UnscrambleText(out.settings.scrambledPassword, 11);
  out.text = readDocument(note, textName);
  // For a survey, the pop-up, background and attachments stay empty.
  if (parts == NoteParts::Survey) return out;

  if (out.settings.hasPopup) out.popup = readDocument(note, popupName);
  // Indices of the note's own members, so the loop below does not list them as attachments.
  std::set<int> own;
  TArcArchiveItem found;
  for (const std::string* name : {&settingsName, &textName, &popupName})
    if (note.FindFirst(*name, found)) own.insert(found.Index);
  // The background is excluded from the attachments only when the settings name it and the member
  // exists.
  if (!out.settings.backgroundMember.empty() && note.FindFirst(out.settings.backgroundMember, found)) {
    own.insert(found.Index);
    TMemoryStream picture;
    note.ExtractItem(found.Index, picture);
    out.background = std::move(picture.DataString());
  }
  for (int i = 0; i < note.Count(); ++i) {
    if (own.count(i)) continue;
    const TDirItem item = note.Item(i);
    if (item.isFolder()) continue;
    TMemoryStream data;
    note.ExtractItem(i, data);
    out.attachments.push_back({item.Name, utf8Name(item.Name), std::move(data.DataString())});
  }
  return out;
}

bool NoteOpensWith(const LoadedNote& note, const std::string& typed) {
  if (!note.locked) return true;
  if (typed.empty()) return false;  // the reader refuses an empty answer too
  // The typed text must convert to ANSI and then match exactly, so text with no ANSI form never
  // opens a locked note.
  const std::optional<std::string> ansi = Utf8ToAnsi(typed);
  return ansi && *ansi == note.password;
}

NoteTargets TargetsOf(const Document& text) {
  NoteTargets out;
  // Only the count of items is kept; checkpoint tags go into a set, so duplicate tags collapse.
  out.items = static_cast<int>(text.items.size());
  for (const Item& item : text.items)
    if (item.checkpoint) out.checkpoints.insert(item.checkpoint->tag);
  return out;
}

}  // namespace brenquil::exporting
