#pragma once

// A note of a served book through the HTML writer: its text and pop-up note as HTML, the CSS of
// its classes and its pictures, each made again from the note archive when it is asked for, so
// that the server keeps nothing between requests. Links to notes the page may not show stay
// text; attachments are numbered in the note archive's order and linked under the page.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "book/core/toc.h"

namespace brenquil {
class TBaseArchiver;
}

namespace brenquil::serve {

// The address of the page of the note `noteId` (in the book's code page) as seen from a note
// page, or nothing when that note is not listed for this request.
using NotePageOf = std::function<std::optional<std::string>(const std::string& noteId)>;

struct NoteHtml {
  std::string body;  // the note's <div>
  std::string css;   // the classes it uses
  // The pictures in the order the page refers to them (`pageUrl` + "/picture/N.EXT").
  struct Picture {
    std::string bytes;
    std::string extension;  // jpg, png or gif
  };
  std::vector<Picture> pictures;
};

// A file attached to a note: its member in the note archive (code page) and its name in UTF-8.
struct NoteAttachmentName {
  std::string member;
  std::string name;
};

// The note of `entry` from `book` (archive password set) as HTML5; picture URLs are absolute
// paths under `pageUrl`, the page's own path, so that they read alike from the page and from
// its style sheet (a background picture is a rule of the sheet). Throws the archive's errors for a
// missing or damaged note archive.
NoteHtml RenderNote(TBaseArchiver& book, const NoteNodeData& entry, const std::string& pageUrl,
                    const NotePageOf& pageOf);

// The bytes of attachment `number` of the note of `entry`, as the page's addresses
// (`pageUrl` + "/attachment/K") number them, with its name; nothing when there is no such
// attachment. Throws the archive's errors for a missing or damaged note.
std::optional<std::pair<NoteAttachmentName, std::string>> ReadNoteAttachment(TBaseArchiver& book,
                                                                              const NoteNodeData& entry,
                                                                              std::size_t number);
// The content type a downloaded attachment is sent with, from its name's extension; one a
// browser would run or show as a page of this site is sent as bytes.
std::string AttachmentType(const std::string& name);

// The content type of a picture extension the writer gives.
std::string PictureType(const std::string& extension);

}  // namespace brenquil::serve
