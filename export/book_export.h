#pragma once

// Exporting a book: what may be shown worked out once (the survey), then the notes written as
// pages on every core, as a folder of HTML pages or as the members of an EPUB.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/book_links.h"
#include "export/page_frame.h"
#include "export/page_model.h"
#include "export/password_file.h"

namespace brenquil {
class TBaseArchiver;
}

namespace brenquil::exporting {

// The book opened once more, for one thread: the archive is single-threaded.
class OpenedBook {
 public:
  virtual ~OpenedBook() = default;
  // The book's archive, its archive password set.
  virtual TBaseArchiver& archive() = 0;
};
using OpenBook = std::function<std::unique_ptr<OpenedBook>()>;
// Opens the book at `offset` in the file at `path` again on each call: its directory and
// archive password, nothing more. A member whose password fails is skipped, never asked for.
OpenBook BookFileOpener(std::string path, std::int64_t offset, std::string password);

struct ExportSource {
  std::vector<TocNode> toc;
  OpenBook open;
  BookInfo info;                  // title, language, identifier, modified; iconFile set by the writers
  std::string icon;               // the book's icon (JPEG bytes); "" for none
  PasswordFile passwords;
  // Passwords tried on every locked note, as a server session gives them: not tied to an entry.
  std::vector<std::string> anyNotePasswords;
  std::optional<std::size_t> root;  // the entry whose branch is exported; nothing: the whole book
  unsigned threads = 1;
};

// What the survey found: the pages, what links may land on, the items links jump to.
struct ExportPlan {
  BookPages pages;
  BookTargets targets;
  std::map<std::string, std::set<int>, std::less<>> itemJumps;  // by NoteId
};

// The locked entries whose branches the passwords open: their notes have no password of their
// own, or one of those given for them.
std::set<std::string, std::less<>> OpenLockedEntries(const ExportSource& source);

// Reads every locked entry's note and every note of the branch (settings and text) on
// `source.threads` threads. Throws what the book's archive throws when it cannot be opened.
ExportPlan PlanExport(const ExportSource& source);

// A file of the export: its path below the output (with "/"), its bytes.
struct ExportFile {
  std::string path;
  std::string bytes;
  bool packed = false;  // worth deflating (text); pictures and attachments are stored
};

struct ExportCounts {
  std::size_t pages = 0, pictures = 0, attachments = 0;
  std::vector<std::string> unreadable;  // "Title (NoteId): reason" for notes that failed while written
};

// The files of the export in order, handed to `take` on the calling thread: for the site, what
// lies in its folder; for EPUB, what lies in the container after its "mimetype".
using TakeFile = std::function<void(ExportFile&&)>;
ExportCounts ExportSite(const ExportSource& source, const ExportPlan& plan, const TakeFile& take);
ExportCounts ExportEpub(const ExportSource& source, const ExportPlan& plan, const TakeFile& take);

// "urn:uuid:…" from a book key (32 hex digits): the same book, the same identifier.
std::string IdentifierFromKey(std::string_view key);

}  // namespace brenquil::exporting
