/*
 * Turns one note of a book into HTML. RenderNote opens the note's own archive, reads its settings,
 * text, optional pop-up document and background picture, and passes them to WriteNoteHtml with two
 * callbacks. Links turns each link into an anchor, a pop-over, a web address, another note's page
 * (through pageOf) or a download of one of this note's attachments. Pictures collects embedded
 * pictures and names each by its index under the page URL. Attachments are numbered by their order
 * among the archive members that are not the note's own. ReadNoteAttachment rebuilds that same
 * list, so a number from a rendered page picks the same member while the book is unchanged.
 */
#include "serve/note_html.h"

#include <map>
#include <set>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "base/code_page.h"
#include "book/core/note_archive.h"
#include "book/core/link_text.h"
#include "book/core/note_settings.h"
#include "richview/core/html_escape.h"
#include "richview/core/html_writer.h"
#include "richview/core/rvf.h"

namespace brenquil::serve {
namespace {

// A document member; an empty document when it does not load, as the reader shows it empty.
Document readDocument(TArchiver& note, const std::string& member) {
  // A failed extraction and an unreadable RVF both give an empty Document.
  std::string rvf;
  try {
    note.ExtractToString(member, rvf);
  } catch (const std::exception&) {
    return {};
  }
  const Result<Document> doc = ReadRvf(reinterpret_cast<const std::uint8_t*>(rvf.data()), rvf.size());
  return doc ? doc.value() : Document{};
}

// A member name as the archive compares it: ASCII letters in upper case.
std::string memberKey(std::string name) {
  // Only ASCII letters change case; bytes above 0x7F stay as they are.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// When the code page conversion fails, ASCII bytes are kept and each other byte becomes '_', so
// "a\xFFb" gives "a_b".
std::string utf8Name(const std::string& ansi) {
  if (std::optional<std::string> utf8 = AnsiToUtf8(ansi)) return *utf8;
  std::string out;
  for (unsigned char c : ansi) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "_";
  return out;
}

// Every member of the note archive that is neither its settings, its text, its pop-up note
// nor its background picture, in the archive's order.
std::vector<std::pair<int, NoteAttachmentName>> attachmentsOf(TArchiver& note, const NoteNodeData& entry,
                                                              const NoteSettings& settings) {
  // The note's own members are named from NoteId and the suffixes. Comparing them by memberKey
  // keeps a member that differs only in case from being listed as an attachment.
  std::set<std::string> own = {memberKey(entry.NoteId + kNoteSettingsSuffix), memberKey(entry.NoteId + kNoteTextSuffix),
                               memberKey(entry.NoteId + kNotePopupSuffix)};
  if (!settings.backgroundMember.empty()) own.insert(memberKey(settings.backgroundMember));
  std::vector<std::pair<int, NoteAttachmentName>> out;
  // The archive index is kept with each name, so ReadNoteAttachment extracts by position.
  for (int i = 0; i < note.Count(); ++i) {
    const TDirItem item = note.Item(i);
    if (item.isFolder() || own.count(memberKey(item.Name))) continue;
    out.push_back({i, NoteAttachmentName{item.Name, utf8Name(item.Name)}});
  }
  return out;
}

// Unlike readDocument, a failure to extract the settings throws on to the caller.
NoteSettings settingsOf(TArchiver& note, const NoteNodeData& entry) {
  std::string settingsText;
  note.ExtractToString(entry.NoteId + kNoteSettingsSuffix, settingsText);
  return ParseNoteSettings(settingsText);
}

class Links : public HtmlLinkResolver {
 public:
  Links(const NotePageOf& pageOf, std::string noteId, std::map<std::string, HtmlLink> attachments)
      : pageOf_(pageOf), noteId_(std::move(noteId)), attachments_(std::move(attachments)) {}
  // An empty HtmlLink is returned for any link this page cannot serve.
  HtmlLink Resolve(const std::string& linkText) override {
    const ParsedLink link = ParseLinkText(linkText);
    switch (link.action) {
      case LinkAction::Checkpoint: return {HtmlLinkKind::Anchor, link.argument, {}};
      case LinkAction::Comment:
      case LinkAction::Message: return {HtmlLinkKind::Popover, link.argument, {}};
      case LinkAction::External:
        // Only addresses that html::IsWebUrl accepts become links.
        if (html::IsWebUrl(link.argument)) return {HtmlLinkKind::Web, link.argument, {}};
        return {};
      case LinkAction::Jump: {
        const JumpKind kind = ClassifyJumpKind(link.jump.kind);
        // The reader opens another note's attachment only while that note is shown.
        if (kind == JumpKind::Attachment) return link.jump.target == noteId_ ? attachment(link.jump.location) : HtmlLink{};
        if (kind != JumpKind::NoteJump) return {};
        // Jump targets are UTF-8 while pageOf takes code-page ids. A target that does not convert
        // is used as it stands.
        const std::string id = Utf8ToAnsi(link.jump.target).value_or(link.jump.target);
        const std::optional<std::string> page = pageOf_(id);
        if (!page) return {};  // a note this request may not see: the link stays text
        std::string target = *page;
        // A location that fails to parse still links to the page, just without a fragment.
        try {
          const NoteLocation at = ParseNoteLocation(link.jump.location);
          // HtmlCheckpointId gives the same id the writer gives the checkpoint, so the fragment
          // lands on it.
          if (at.checkpoint && !at.checkpoint->empty()) target += "#" + HtmlCheckpointId(*at.checkpoint);
        } catch (const std::exception&) {
        }
        return {HtmlLinkKind::Page, target, {}};
      }
      case LinkAction::Attachment: return attachment(link.argument);
      case LinkAction::None: return {};
    }
    return {};
  }

 private:
  // Link arguments are UTF-8; the archive names members in the book's code page.
  HtmlLink attachment(const std::string& name) const {
    const auto it = attachments_.find(memberKey(Utf8ToAnsi(name).value_or(name)));
    return it == attachments_.end() ? HtmlLink{} : it->second;
  }

  // A reference: a Links must not outlive the NotePageOf it was given. Here both live only within
  // RenderNote.
  const NotePageOf& pageOf_;
  std::string noteId_;
  std::map<std::string, HtmlLink> attachments_;  // by memberKey
};

class Pictures : public HtmlResourceSink {
 public:
  Pictures(std::vector<NoteHtml::Picture>& out, const std::string& pageUrl) : out_(out), pageUrl_(pageUrl) {}
  // Each picture takes the next index. With pageUrl "/b/x", the third png picture becomes
  // "/b/x/picture/2.png".
  std::string AddPicture(std::span<const std::uint8_t> bytes, std::string_view extension) override {
    out_.push_back({std::string(bytes.begin(), bytes.end()), std::string(extension)});
    return pageUrl_ + "/picture/" + std::to_string(out_.size() - 1) + "." + std::string(extension);
  }

 private:
  std::vector<NoteHtml::Picture>& out_;
  const std::string& pageUrl_;
};

}  // namespace

NoteHtml RenderNote(TBaseArchiver& book, const NoteNodeData& entry, const std::string& pageUrl,
                    const NotePageOf& pageOf) {
  // `opened` keeps the note's archive open for the whole function.
  NoteArchive opened(book, entry.NoteId);
  TArchiver& note = opened.archive();
  // A failure to read the settings throws out of RenderNote.
  const NoteSettings settings = settingsOf(note, entry);

  const Document text = readDocument(note, entry.NoteId + kNoteTextSuffix);
  Document popup;
  if (settings.hasPopup) popup = readDocument(note, entry.NoteId + kNotePopupSuffix);
  std::string background;
  if (!settings.backgroundMember.empty()) {
    try {
      // A background that fails to extract is left empty.
      note.ExtractToString(settings.backgroundMember, background);
    } catch (const std::exception&) {
      background.clear();
    }
  }
  NoteHtml out;
  HtmlNote html;
  // `html` points into text, popup and background, which all outlive the WriteNoteHtml call.
  html.text = &text;
  if (settings.hasPopup) {
    html.popup = &popup;
    html.popupCaption = AnsiToUtf8(settings.popupCaption).value_or(settings.popupCaption);
  }
  html.background = std::span(reinterpret_cast<const std::uint8_t*>(background.data()), background.size());
  HtmlStyles styles;
  std::map<std::string, HtmlLink> attachmentLinks;
  std::string list;
  const auto attachments = attachmentsOf(note, entry, settings);
  // The k in "/attachment/k" is the position in attachmentsOf's list, the same number
  // ReadNoteAttachment takes.
  for (std::size_t k = 0; k < attachments.size(); ++k) {
    const NoteAttachmentName& a = attachments[k].second;
    const std::string url = pageUrl + "/attachment/" + std::to_string(k);
    // For members with the same key, emplace keeps the first.
    attachmentLinks.emplace(memberKey(a.member), HtmlLink{HtmlLinkKind::Download, url, a.name});
    list += "<li><a href=\"" + html::Url(url) + "\" download=\"" +
            html::Attribute(html::DownloadName(a.name)) + "\">" + html::Attribute(a.name) + "</a></li>";
  }
  Links links(pageOf, entry.NoteId, std::move(attachmentLinks));
  Pictures pictures(out.pictures, pageUrl);
  out.body = WriteNoteHtml(html, styles, links, pictures);
  // The list follows the note's body only when the note has attachments.
  if (!list.empty()) out.body += "<ul class=\"attachments\" aria-label=\"Attachments\">" + list + "</ul>\n";
  out.css = styles.Css();
  return out;
}

std::optional<std::pair<NoteAttachmentName, std::string>> ReadNoteAttachment(TBaseArchiver& book,
                                                                              const NoteNodeData& entry,
                                                                              std::size_t number) {
  NoteArchive opened(book, entry.NoteId);
  TArchiver& note = opened.archive();
  auto attachments = attachmentsOf(note, entry, settingsOf(note, entry));
  // A number past the end gives nothing.
  if (number >= attachments.size()) return std::nullopt;
  TMemoryStream data;
  // Extraction is by archive index, and its failures throw to the caller.
  note.ExtractItem(attachments[number].first, data);
  return std::make_pair(std::move(attachments[number].second), std::move(data.DataString()));
}

std::string AttachmentType(const std::string& name) {
  static const std::map<std::string, std::string, std::less<>> types = {
      {"7z", "application/x-7z-compressed"}, {"bmp", "image/bmp"},       {"doc", "application/msword"},
      {"gif", "image/gif"},                  {"jpeg", "image/jpeg"},     {"jpg", "image/jpeg"},
      {"mp3", "audio/mpeg"},                 {"mp4", "video/mp4"},       {"pdf", "application/pdf"},
      {"png", "image/png"},                  {"txt", "text/plain; charset=utf-8"}, {"wav", "audio/wav"},
      {"zip", "application/zip"},            {"epub", "application/epub+zip"},
  };
  // The type comes from the text after the last dot, lower-cased: "Report.PDF" gives "pdf", so
  // application/pdf. A name with no dot, or an unknown extension, gets application/octet-stream.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "application/octet-stream";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

// Only these exact lower-case extensions are recognized; "JPG" or "jpeg" gets
// application/octet-stream.
std::string PictureType(const std::string& extension) {
  if (extension == "jpg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  return "application/octet-stream";
}

}  // namespace brenquil::serve
