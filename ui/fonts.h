#pragma once

#include <QFont>

namespace brenquil {

// The window's "宋体" at a pixel height. Latin letters come from a Latin face; Chinese ones from
// the CJK faces after it, which Qt loads only when a text needs them (opening a CJK face takes
// several milliseconds).
inline QFont SongFont(int pixelHeight, bool bold = false) {
  QFont f;
  f.setFamilies({"SimSun", "DejaVu Serif", "Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei"});
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}

}  // namespace brenquil
