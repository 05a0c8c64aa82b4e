// Imports the input as a Markdown note. The first byte picks the file loader: one that serves
// nothing, or one that serves a tiny picture for every path, so picture handling is reached.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "richview/core/document.h"
#include "richview/core/markdown_import.h"

namespace {

const std::vector<std::uint8_t> kTinyPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
    0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00,
    0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
    0x42, 0x60, 0x82};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool servePicture = (data[0] & 1) != 0;
  brenquil::MarkdownOptions options;
  options.baseFolder = "notes";
  options.loadFile = [servePicture](const std::string&) -> std::optional<std::vector<std::uint8_t>> {
    if (!servePicture) return std::nullopt;
    return kTinyPng;
  };
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const brenquil::MarkdownImport result = brenquil::ImportMarkdown(text, options);
  (void)brenquil::CheckDocument(result.doc);
  return 0;
}
