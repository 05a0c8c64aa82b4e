/*
 * Reads and writes a scheme's "[st].txt" settings text; both directions walk the shared key
 * arrays, so a size or picture flag keeps the same index on each side.
 */
#include "skin/core/scheme_settings.h"

#include "base/ini_text.h"
#include "base/text_util.h"

namespace brenquil {

SchemeSettings ParseSchemeSettings(std::string_view text) {
  const IniText ini(text);
  SchemeSettings s;
  for (std::size_t i = 0; i < kSchemeSizeKeys.size(); ++i) {
    // A missing key leaves the size absent, keeping the current one.
    if (const auto v = ini.value("Window", kSchemeSizeKeys[i])) s.sizes[i] = ParseInt(*v);
  }
  for (std::size_t i = 0; i < kSchemePictureMembers.size(); ++i)
    s.pictures[i] = ini.readInteger("WindowTu", kSchemePictureMembers[i], 0) != 0;
  return s;
}

std::string FormatSchemeSettings(std::string_view caption, const std::array<int, 12>& sizes,
                                 const std::array<bool, 15>& pictures) {
  IniText ini;
  ini.writeInteger("SET", "VER", 1);
  ini.writeString("Window", "Caption", caption);
  for (std::size_t i = 0; i < sizes.size(); ++i) ini.writeInteger("Window", kSchemeSizeKeys[i], sizes[i]);
  for (std::size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i]) ini.writeInteger("WindowTu", kSchemePictureMembers[i], 1);
  return ini.toText();
}

}  // namespace brenquil
