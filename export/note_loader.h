#pragma once

// A note read whole out of its book, without Qt: its archive, settings, text and pop-up
// documents, background picture and attachments.
#include <set>
#include <string>
#include <vector>

#include "book/core/note_settings.h"
#include "book/core/toc.h"
#include "richview/core/document.h"

namespace brenquil {
class TBaseArchiver;
}

namespace brenquil::exporting {

struct NoteAttachment {
  std::string member;  // the stored name (ANSI), as links name it
  std::string name;    // UTF-8, for the reader
  std::string bytes;
};

struct LoadedNote {
  NoteSettings settings;
  bool locked = false;       // the note has its own password
  std::string password;      // that password, unscrambled (ANSI); "" for none
  Document text;             // empty when it does not load, as the reader shows it
  Document popup;            // when settings.hasPopup
  std::string background;    // the bytes of the DTBJ member; "" for none
  std::vector<NoteAttachment> attachments;
};

enum class NoteParts {
  Survey,  // settings and the text document: what links need to know of their targets
  Whole,   // everything, to write the note out
};

// Reads the note of `entry` from `book` (archive password set). Throws the archive's and the
// scrambler's errors for a missing or damaged note archive.
LoadedNote LoadNote(TBaseArchiver& book, const NoteNodeData& entry, NoteParts parts);

// True when `typed` (UTF-8) is the note's password; a note without one opens for anything.
bool NoteOpensWith(const LoadedNote& note, const std::string& typed);

// What the links of other notes need of a note: the tags of its checkpoints, and the items of
// its text that exist (for jumps to an item).
struct NoteTargets {
  std::set<std::string, std::less<>> checkpoints;
  int items = 0;
};
NoteTargets TargetsOf(const Document& text);

}  // namespace brenquil::exporting
