#include "serve/note_html.h"

#include "archive/archiver.h"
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
  std::string rvf;
  try {
    note.ExtractToString(member, rvf);
  } catch (const std::exception&) {
    return {};
  }
  const Result<Document> doc = ReadRvf(reinterpret_cast<const std::uint8_t*>(rvf.data()), rvf.size());
  return doc ? doc.value() : Document{};
}

class Links : public HtmlLinkResolver {
 public:
  explicit Links(const NotePageOf& pageOf) : pageOf_(pageOf) {}
  HtmlLink Resolve(const std::string& linkText) override {
    const ParsedLink link = ParseLinkText(linkText);
    switch (link.action) {
      case LinkAction::Checkpoint: return {HtmlLinkKind::Anchor, link.argument, {}};
      case LinkAction::Comment:
      case LinkAction::Message: return {HtmlLinkKind::Popover, link.argument, {}};
      case LinkAction::External:
        if (html::IsWebUrl(link.argument)) return {HtmlLinkKind::Web, link.argument, {}};
        return {};
      case LinkAction::Jump: {
        if (ClassifyJumpKind(link.jump.kind) != JumpKind::NoteJump) return {};
        const std::string id = Utf8ToAnsi(link.jump.target).value_or(link.jump.target);
        const std::optional<std::string> page = pageOf_(id);
        if (!page) return {};  // a note this request may not see: the link stays text
        std::string target = *page;
        try {
          const NoteLocation at = ParseNoteLocation(link.jump.location);
          if (at.checkpoint && !at.checkpoint->empty()) target += "#" + HtmlCheckpointId(*at.checkpoint);
        } catch (const std::exception&) {
        }
        return {HtmlLinkKind::Page, target, {}};
      }
      case LinkAction::Attachment:
      case LinkAction::None: return {};
    }
    return {};
  }

 private:
  const NotePageOf& pageOf_;
};

class Pictures : public HtmlResourceSink {
 public:
  Pictures(std::vector<NoteHtml::Picture>& out, const std::string& pageUrl) : out_(out), pageUrl_(pageUrl) {}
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
  NoteArchive opened(book, entry.NoteId);
  TArchiver& note = opened.archive();
  std::string settingsText;
  note.ExtractToString(entry.NoteId + kNoteSettingsSuffix, settingsText);
  const NoteSettings settings = ParseNoteSettings(settingsText);

  const Document text = readDocument(note, entry.NoteId + kNoteTextSuffix);
  Document popup;
  if (settings.hasPopup) popup = readDocument(note, entry.NoteId + kNotePopupSuffix);
  std::string background;
  if (!settings.backgroundMember.empty()) {
    try {
      note.ExtractToString(settings.backgroundMember, background);
    } catch (const std::exception&) {
      background.clear();
    }
  }
  NoteHtml out;
  HtmlNote html;
  html.text = &text;
  if (settings.hasPopup) {
    html.popup = &popup;
    html.popupCaption = AnsiToUtf8(settings.popupCaption).value_or(settings.popupCaption);
  }
  html.background = std::span(reinterpret_cast<const std::uint8_t*>(background.data()), background.size());
  HtmlStyles styles;
  Links links(pageOf);
  Pictures pictures(out.pictures, pageUrl);
  out.body = WriteNoteHtml(html, styles, links, pictures);
  out.css = styles.Css();
  return out;
}

std::string PictureType(const std::string& extension) {
  if (extension == "jpg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  return "application/octet-stream";
}

}  // namespace brenquil::serve
