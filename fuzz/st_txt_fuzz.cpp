// Reads the input as a book's "[st].txt": its lines, the settings line and the table of
// contents from the first line of either version, then every entry's picture.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "book/core/toc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const brenquil::StTxt st = brenquil::ParseStTxt(text);
  (void)brenquil::ParseSettingsLine(st.settingsLine());
  (void)st.bookPassword();
  (void)st.schemeMember();
  for (const int version : {100, brenquil::kTocLine12Version}) {
    try {
      const brenquil::TocBuild toc = brenquil::BuildToc(st.lines, brenquil::FirstTocLine(version));
      for (std::size_t i = 0; i < toc.nodes.size(); ++i) {
        const brenquil::TocNode& node = toc.nodes[i];
        (void)brenquil::TocImageIndex(node.data, i + 1 < toc.nodes.size(), false, true);
        (void)brenquil::FormatTocEntry(node.data, node.depth);
      }
    } catch (const std::exception&) {
    }
  }
  for (const std::string& line : st.lines) {
    if (line.size() < brenquil::kTocEntryMinLength) continue;
    try {
      (void)brenquil::TocEntryLevel(line);
      (void)brenquil::ParseTocEntry(line);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
