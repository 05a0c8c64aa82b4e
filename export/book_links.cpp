#include "export/book_links.h"

#include "base/code_page.h"
#include "book/core/link_text.h"
#include "richview/core/html_escape.h"

namespace brenquil::exporting {
namespace {

// Link arguments travel in the book's code page inside the note's tags only when a tag came
// from an older note; documents hold UTF-8. A name is looked up as the archive stores it.
std::string memberName(const std::string& utf8) { return Utf8ToAnsi(utf8).value_or(utf8); }

bool looksLikeWeb(std::string_view url) {
  if (html::IsWebUrl(url)) return true;
  return url.size() > 4 && (url.substr(0, 4) == "www." || url.substr(0, 4) == "WWW.");
}

}  // namespace

std::string BookLinkResolver::AttachmentKey(std::string_view member) {
  std::string key(member);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

BookLinkResolver::BookLinkResolver(const BookTargets& book, std::string noteId,
                                   std::map<std::string, AttachmentLink> attachments)
    : book_(book), noteId_(std::move(noteId)), attachments_(std::move(attachments)) {}

HtmlLink BookLinkResolver::Resolve(const std::string& linkText) {
  const ParsedLink link = ParseLinkText(linkText);
  switch (link.action) {
    case LinkAction::None: return {};
    case LinkAction::Checkpoint: {
      const auto own = book_.notes.find(noteId_);
      if (own == book_.notes.end() || !own->second.checkpoints.count(link.argument)) return {};
      return {HtmlLinkKind::Anchor, link.argument, {}};
    }
    case LinkAction::Jump:
      switch (ClassifyJumpKind(link.jump.kind)) {
        case JumpKind::Attachment:
          // The reader opens another note's attachment only while that note is shown.
          if (link.jump.target != noteId_) return {};
          return attachment(link.jump.location);
        case JumpKind::Nothing: return {};
        case JumpKind::ExternalFile:
          if (Trimmed(link.jump.location).empty()) return {};
          return external(link.jump.location);
        case JumpKind::NoteJump: return noteJump(link.jump.target, link.jump.location);
      }
      return {};
    case LinkAction::External: return external(link.argument);
    case LinkAction::Attachment: return attachment(link.argument);
    case LinkAction::Comment: return {HtmlLinkKind::Popover, link.argument, "[注释]:"};
    case LinkAction::Message: return {HtmlLinkKind::Popover, link.argument, {}};
  }
  return {};
}

HtmlLink BookLinkResolver::attachment(const std::string& name) const {
  const auto it = attachments_.find(AttachmentKey(memberName(name)));
  if (it == attachments_.end()) return {HtmlLinkKind::Inert, name, {}};
  return {HtmlLinkKind::Download, it->second.url, it->second.name};
}

HtmlLink BookLinkResolver::external(const std::string& target) const {
  const std::string_view trimmed = Trimmed(target);
  if (trimmed.empty()) return {};
  // A file or command on the reader's computer cannot be followed from a page: it is named.
  if (looksLikeWeb(trimmed)) return {HtmlLinkKind::Web, std::string(trimmed), {}};
  return {HtmlLinkKind::Inert, std::string(trimmed), {}};
}

HtmlLink BookLinkResolver::noteJump(const std::string& target, const std::string& location) const {
  const std::size_t page = book_.pages->pageOf(target);
  if (page == kNoPage) return {};
  std::string url = book_.pages->pages[page].name + book_.extension;
  const auto note = book_.notes.find(target);
  if (note == book_.notes.end()) return {HtmlLinkKind::Page, url, {}};
  try {
    const NoteLocation place = ParseNoteLocation(location);
    if (place.checkpoint) {
      if (note->second.checkpoints.count(*place.checkpoint)) url += "#" + HtmlCheckpointId(*place.checkpoint);
    } else if (place.item >= 0 && place.item < note->second.items) {
      url += "#" + HtmlItemId(place.item);
    }
  } catch (const std::exception&) {
    // A location that is no place: the reader stops there; the page opens at its top.
  }
  return {HtmlLinkKind::Page, url, {}};
}

void CollectItemJumps(const Document& text, std::map<std::string, std::set<int>, std::less<>>& out) {
  for (const Item& item : text.items) {
    if (item.tag.size() < 4 || item.tag.compare(0, 4, "@02$") != 0) continue;
    const ParsedLink link = ParseLinkText(item.tag);
    if (link.action != LinkAction::Jump || ClassifyJumpKind(link.jump.kind) != JumpKind::NoteJump) continue;
    try {
      const NoteLocation place = ParseNoteLocation(link.jump.location);
      if (!place.checkpoint && place.item >= 0) out[link.jump.target].insert(place.item);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace brenquil::exporting
