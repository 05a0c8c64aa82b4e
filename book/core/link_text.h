#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenquil {

// What a link, a picture or a push button in a note does, read from its tag text.
enum class LinkAction {
  None,            // shorter than four characters
  Checkpoint,      // "@01$": scroll to the checkpoint tagged `argument`
  Jump,            // "@02$": `jump`
  External,        // "@03$" or an unknown prefix: hand `argument` to the desktop
  Attachment,      // "@04$": open the attachment `argument` of the current note
  Comment,         // "@05$": balloon with `argument`
  Message,         // "@06$": message box with `argument`
};

struct JumpTriple {
  std::string kind;
  std::string target;
  std::string location;
};

struct ParsedLink {
  LinkAction action = LinkAction::None;
  std::string argument;  // "/r" already turned into line breaks for comments and messages
  JumpTriple jump;
};

ParsedLink ParseLinkText(std::string_view text);

// The link text that ParseLinkText reads back as `link`: from its argument, or from its jump
// triple for a jump (a location with "|" takes the long form and must have its four fields).
// Nothing when no text reads back so: no action, a line break in a jump field, a "|" in a
// jump's target or kind, "/r" in a comment or message (a carriage return there is written as
// "/r").
std::optional<std::string> FormatLinkText(const ParsedLink& link);

// The jump fields "@02$" carries: long form when field 5 is set, short form otherwise.
JumpTriple ParseJumpFields(std::string_view fields);

enum class JumpKind { Attachment, Nothing, ExternalFile, NoteJump };
JumpKind ClassifyJumpKind(std::string_view kind);

// Where a note jump lands: the first checkpoint named `checkpoint`, or a selection.
struct NoteLocation {
  std::optional<std::string> checkpoint;  // "M" + name
  int item = 0;
  int startOffset = 0;
  std::optional<int> endItem;  // absent: only the line of `item` is selected
  int endOffset = 0;
};
// Throws Error (ErrorKind::BookFormat) when the item field is not an integer.
NoteLocation ParseNoteLocation(std::string_view location);

// A check box's tag says yes: a non-zero number, or "true" in any letter case.
bool TagReadsAsYes(std::string_view tag);

// Replaces "/r" (either case) by a carriage return.
std::string ExpandLineBreaks(std::string_view text);

}  // namespace brenquil
