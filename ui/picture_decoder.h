#pragma once

// The one picture decoder of the window, for frame pictures, icons, backgrounds and note
// backgrounds. A picture is told by its first bytes where it can be (JPEG, PNG, GIF, BMP, ICO);
// a file name's extension decides only where the bytes cannot, or where the reader's rules say
// the name chooses (LoadBitmapByExtension). JPEG goes through libjpeg, the others through Qt's
// image readers; metafiles (WMF, EMF) cannot be drawn here and say so.
#include <QImage>
#include <QString>
#include <cstdint>
#include <span>

#include "base/error.h"

namespace brenquil {

enum class PictureKind { Unknown, Jpeg, Png, Gif, Bmp, Ico, Metafile };

// What the first bytes say the picture is; Unknown when they say nothing we read.
PictureKind PictureKindOfBytes(std::span<const std::uint8_t> bytes);

// The kind a file name's extension names, in any letter case: jpg and jpeg, png, gif, bmp and
// dib, ico, wmf and emf; Unknown for any other extension or none.
PictureKind PictureKindOfName(const QString& name);

// Decodes `bytes` as `kind`. Data that is not such a picture, a metafile and the Unknown kind
// throw Error (ErrorKind::Picture), whose message names `name` and says why.
QImage DecodePictureAs(std::span<const std::uint8_t> bytes, PictureKind kind, const QString& name);

// Signature first: bytes that say what they are are decoded as that, any others as `otherwise`.
QImage DecodePicture(std::span<const std::uint8_t> bytes, PictureKind otherwise, const QString& name);

// A picture file chosen by the user: by its bytes, else as `otherwise`. A file that cannot be
// read throws the file's error (EFOpenError, EFReadError).
QImage LoadPictureFile(const QString& path, PictureKind otherwise);

}  // namespace brenquil
