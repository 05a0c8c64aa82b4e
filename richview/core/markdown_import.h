#pragma once

// Markdown notes to documents (syntax in docs/book-source.md, "Note text (Markdown)").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "richview/core/document.h"

namespace brenquil {

// Returns the bytes of the file at `path`, or nothing when it cannot be read.
using FileLoader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)>;

struct MarkdownOptions {
  std::string baseFolder;  // folder of the note; pictures are looked up below it
  FileLoader loadFile;     // empty: read from the file system
};

struct MarkdownImport {
  Document doc;                       // TxtStyle plus the styles the note needed
  std::vector<std::string> warnings;  // pictures left out, and why
};

// Converts UTF-8 Markdown to a document. Never fails: what cannot be shown is left out with a
// warning.
MarkdownImport ImportMarkdown(std::string_view markdown, const MarkdownOptions& options);

// Reads a whole file; the default FileLoader.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// True for a relative path below the note's folder: not absolute, no drive or URL scheme, no
// ".." component. Pictures elsewhere are refused so a note cannot pull in arbitrary files.
bool IsPathBesideNote(std::string_view path);

}  // namespace brenquil
