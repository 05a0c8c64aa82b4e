#pragma once

#include <QFont>
#include <QStringList>

#include "richview/core/txt_style.h"

namespace brenquil {

// The window's "宋体" at a pixel height, set in the reader's sans pairing (FallbackFaces), the
// faces a note falls back to as well, so the tree, the title and the notes agree.
inline QFont SongFont(int pixelHeight, bool bold = false) {
  QStringList families;
  for (const std::string& face : FallbackFaces(FaceKind::Sans)) families.append(QString::fromStdString(face));
  QFont f;
  f.setFamilies(families);
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}

}  // namespace brenquil
