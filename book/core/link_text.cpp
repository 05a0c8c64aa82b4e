/*
 * Converts between a link's tag text and a ParsedLink; the tag text is a four-character prefix
 * naming the action, followed by its argument. ParseLinkText picks the action by prefix and, for
 * jumps, splits the argument with ParseJumpFields. FormatLinkText writes the prefix back, and
 * refuses any link whose argument or jump fields would read back differently. ClassifyJumpKind and
 * ParseNoteLocation then interpret a jump's kind and location fields.
 */
#include "book/core/link_text.h"

#include <algorithm>

#include "base/error.h"
#include "base/split_field.h"
#include "base/text_util.h"

namespace brenquil {

std::string ExpandLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Example: "a/Rb" becomes "a", a carriage return, then "b"; a lone trailing "/" is kept as it
    // is.
    if (text[i] == '/' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'R')) {
      out += '\r';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

JumpTriple ParseJumpFields(std::string_view r) {
  auto field = [&](int i) { return SplitField(r, "|", i); };
  // Long example: "1|2|3|4|Note|k" gives location "1|2|3|4", target "Note", kind "k". Short
  // example: "12|Note7" gives location "12", target "Note7" and an empty kind.
  if (!field(5).empty())
    return {field(6), field(5), field(1) + "|" + field(2) + "|" + field(3) + "|" + field(4)};
  return {field(3), field(2), field(1)};
}

namespace {

constexpr std::string_view kCheckpointPrefix = "@01$", kJumpPrefix = "@02$", kExternalPrefix = "@03$",
                           kAttachmentPrefix = "@04$", kCommentPrefix = "@05$", kMessagePrefix = "@06$";

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The inverse of ExpandLineBreaks; nothing when `text` holds "/r" of its own.
std::optional<std::string> foldLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "/r" already in the text would read back as a carriage return, so the text has no faithful
    // form.
    if (text[i] == '/' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'R')) return std::nullopt;
    if (text[i] == '\r') out += "/r";
    else out += text[i];
  }
  return out;
}

std::optional<std::string> formatJump(const JumpTriple& jump) {
  const auto& [kind, target, location] = jump;
  if (hasLineBreak(kind) || hasLineBreak(target) || hasLineBreak(location)) return std::nullopt;
  // A "|" in the kind or target would shift the fields that ParseJumpFields splits.
  if (kind.find('|') != std::string::npos || target.find('|') != std::string::npos) return std::nullopt;
  std::string text(kJumpPrefix);
  if (location.find('|') == std::string::npos) {
    // Short form: at most three fields, so field 5 is empty.
    text += location + "|" + target;
    // An empty kind is left off, because a missing field 3 reads back as empty anyway.
    if (!kind.empty()) text += "|" + kind;
    return text;
  }
  // Long form: the location's four fields, then target (not empty: it tells the forms apart)
  // and kind.
  if (std::count(location.begin(), location.end(), '|') != 3 || target.empty()) return std::nullopt;
  return text + location + "|" + target + "|" + kind;
}

}  // namespace

std::optional<std::string> FormatLinkText(const ParsedLink& link) {
  const std::string& r = link.argument;
  switch (link.action) {
    case LinkAction::None: return std::nullopt;
    case LinkAction::Checkpoint: return std::string(kCheckpointPrefix) + r;
    case LinkAction::Jump: return formatJump(link.jump);
    case LinkAction::External: return std::string(kExternalPrefix) + r;
    case LinkAction::Attachment: return std::string(kAttachmentPrefix) + r;
    case LinkAction::Comment:
    case LinkAction::Message: {
      const auto folded = foldLineBreaks(r);
      if (!folded) return std::nullopt;
      return std::string(link.action == LinkAction::Comment ? kCommentPrefix : kMessagePrefix) + *folded;
    }
  }
  return std::nullopt;
}

ParsedLink ParseLinkText(std::string_view text) {
  ParsedLink link;
  // Too short to hold a prefix, so the action stays None.
  if (text.size() < 4) return link;
  const std::string_view prefix = text.substr(0, 4);
  const std::string_view r = text.substr(4);
  if (prefix == kCheckpointPrefix) {
    link = {LinkAction::Checkpoint, std::string(r), {}};
  } else if (prefix == kJumpPrefix) {
    link = {LinkAction::Jump, std::string(r), ParseJumpFields(r)};
  } else if (prefix == kExternalPrefix) {
    link = {LinkAction::External, std::string(r), {}};
  } else if (prefix == kAttachmentPrefix) {
    link = {LinkAction::Attachment, std::string(r), {}};
  } else if (prefix == kCommentPrefix) {
    link = {LinkAction::Comment, ExpandLineBreaks(r), {}};
  } else if (prefix == kMessagePrefix) {
    link = {LinkAction::Message, ExpandLineBreaks(r), {}};
  } else {
    // The whole text, prefix included, becomes the argument.
    link = {LinkAction::External, std::string(text), {}};
  }
  return link;
}

JumpKind ClassifyJumpKind(std::string_view kind) {
  // Two kinds match exactly and two match by prefix; anything else, an empty kind included, is a
  // note jump.
  if (kind == "#F@") return JumpKind::Attachment;
  if (kind == "#T@") return JumpKind::Nothing;
  if (kind.starts_with("#D@")) return JumpKind::ExternalFile;
  if (kind.starts_with("#Y@")) return JumpKind::Nothing;
  return JumpKind::NoteJump;
}

NoteLocation ParseNoteLocation(std::string_view location) {
  NoteLocation loc;
  // A leading "M" names a checkpoint, and the remaining fields are not read.
  if (!location.empty() && location.front() == 'M') {
    loc.checkpoint = std::string(location.substr(1));
    return loc;
  }
  const std::string first = SplitField(location, "|", 1);
  const auto item = ParseInt(first);
  if (!item) throw Error(ErrorKind::BookFormat, "'" + BookTextForMessage(first) + "' is not a valid integer value");
  loc.item = *item;
  loc.startOffset = ParseInt(SplitField(location, "|", 2)).value_or(0);
  const auto end = ParseInt(SplitField(location, "|", 3));
  // A missing or non-integer end item, or -10, leaves endItem absent. Example: "5|3|-10|0" gives
  // item 5, start offset 3 and no end item.
  if (end && *end != -10) loc.endItem = *end;
  loc.endOffset = ParseInt(SplitField(location, "|", 4)).value_or(0);
  return loc;
}

bool TagReadsAsYes(std::string_view tag) {
  // Any other word, "yes" included, reads as no.
  if (const auto n = ParseInt(tag)) return *n != 0;
  return EqualsIgnoreAsciiCase(tag, "true");
}

}  // namespace brenquil
