#pragma once

// What the link texts of a book's notes become on its pages: the HtmlLinkResolver of a book.
// A jump to a note that is not exported (left out, locked, missing) becomes plain text, so a
// page never points at what the export keeps back.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "export/note_loader.h"
#include "export/page_model.h"
#include "richview/core/html_writer.h"

namespace brenquil::exporting {

// What the pages of a book know of each other: the pages, and of every exported note the
// places a link may land on.
struct BookTargets {
  const BookPages* pages = nullptr;
  std::map<std::string, NoteTargets, std::less<>> notes;  // by NoteId
  std::string extension;  // of a page file: ".html" or ".xhtml"
};

// The attachment a link opens: where it lies, relative to the page, and its name.
struct AttachmentLink {
  std::string url;
  std::string name;  // UTF-8
};

class BookLinkResolver : public HtmlLinkResolver {
 public:
  // For the page of note `noteId`; `attachments` by member name in ASCII upper case, as the
  // archive finds members; empty when attachments are not linked.
  BookLinkResolver(const BookTargets& book, std::string noteId, std::map<std::string, AttachmentLink> attachments);
  HtmlLink Resolve(const std::string& linkText) override;

  // The member-name key of `attachments`.
  static std::string AttachmentKey(std::string_view member);

 private:
  HtmlLink attachment(const std::string& name) const;
  HtmlLink external(const std::string& target) const;
  HtmlLink noteJump(const std::string& target, const std::string& location) const;

  const BookTargets& book_;
  std::string noteId_;
  std::map<std::string, AttachmentLink> attachments_;
};

// The items of other notes that links in `text` jump to by number: NoteId → item numbers.
void CollectItemJumps(const Document& text, std::map<std::string, std::set<int>, std::less<>>& out);

}  // namespace brenquil::exporting
