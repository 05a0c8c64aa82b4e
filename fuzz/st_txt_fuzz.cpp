// Reads the input as a book's "[st].txt": its lines, the settings line and the table of
// contents from the first line of either version, then every entry's picture; then the reader's
// index of the same text, fed in uneven pieces as the archive hands them over, and every entry
// of it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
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
  for (const int version : {100, brenquil::kTocLine12Version}) {
    try {
      brenquil::TocIndexBuilder builder(brenquil::FirstTocLine(version), brenquil::kStTxtHeadLines);
      const std::size_t cut = size / 3;
      builder.add(text.substr(0, cut));
      builder.add(text.substr(cut, 1));
      builder.add(text.substr(std::min(size, cut + 1)));
      const brenquil::TocIndex index = builder.finish();
      for (std::size_t i = 0; i < index.size(); ++i) {
        const brenquil::NoteNodeData record = index.record(i);
        (void)index.children(index.parent(i));
        (void)index.row(i);
        (void)brenquil::TocImageIndex(record, !index.children(static_cast<int>(i)).empty(), false, true);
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
