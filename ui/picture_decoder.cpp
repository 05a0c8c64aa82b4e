/*
 * Turns picture bytes into a QImage. PictureKindOfBytes reads the kind from the signature through
 * DetectPictureFormat and tries an icon-directory check only after that, while PictureKindOfName
 * maps an extension. DecodePicture lets the signature win and uses the caller's fallback kind only
 * when the bytes say nothing. DecodePictureAs sends JPEG to DecodeJpeg and PNG, GIF, BMP and ICO
 * to a QImageReader with the format forced, and turns each failure into an Error of kind Picture
 * that names the picture. LoadPictureFile reads the whole file first and passes its path on as
 * that name.
 */
#include "ui/picture_decoder.h"

#include <QBuffer>
#include <QImageReader>

#include "archive/read_file.h"
#include "base/error.h"
#include "base/jpeg_decode.h"
#include "base/text_util.h"
#include "richview/core/picture_format.h"

namespace brenquil {
namespace {

QImage ToQImage(const RgbImage& picture) {
  // The rows are packed with no padding, so the stride is width * 3: a picture 10 pixels wide has
  // 30 bytes per row.
  QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
  return image.copy();  // own the pixels
}

// Because it is noreturn, callers can write "if (bad) Fail(...)" with no return after it.
[[noreturn]] void Fail(const QString& name, const QString& reason) {
  throw Error(ErrorKind::Picture, ("Cannot load the picture " + name + ": " + reason).toStdString());
}

// An icon directory: reserved 0, type 1, at least one image.
bool LooksLikeIcon(std::span<const std::uint8_t> b) {
  // For example, 00 00 01 00 01 00 is a directory of one icon. A count of 00 00, or type 2 in byte
  // 2, is rejected.
  return b.size() >= 6 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0 && (b[4] != 0 || b[5] != 0);
}

const char* QtFormatOf(PictureKind kind) {
  switch (kind) {
    case PictureKind::Png: return "png";
    case PictureKind::Gif: return "gif";
    case PictureKind::Bmp: return "bmp";
    case PictureKind::Ico: return "ico";
    default: return nullptr;
  }
}

}  // namespace

PictureKind PictureKindOfBytes(std::span<const std::uint8_t> bytes) {
  switch (DetectPictureFormat(bytes.data(), bytes.size())) {
    case PictureFormat::Jpeg: return PictureKind::Jpeg;
    case PictureFormat::Png: return PictureKind::Png;
    case PictureFormat::Gif: return PictureKind::Gif;
    case PictureFormat::Bmp: return PictureKind::Bmp;
    case PictureFormat::Unknown: break;
  }
  // The icon test runs only when the shared detector knows nothing, so a known signature always
  // wins.
  return LooksLikeIcon(bytes) ? PictureKind::Ico : PictureKind::Unknown;
}

PictureKind PictureKindOfName(const QString& name) {
  // Upper-casing makes "photo.Jpg" compare as ".JPG".
  const std::string ext = AsciiUpper(FileExtension(name.toStdString()));
  if (ext == ".JPG" || ext == ".JPEG") return PictureKind::Jpeg;
  if (ext == ".PNG") return PictureKind::Png;
  if (ext == ".GIF") return PictureKind::Gif;
  if (ext == ".BMP" || ext == ".DIB") return PictureKind::Bmp;
  if (ext == ".ICO") return PictureKind::Ico;
  if (ext == ".WMF" || ext == ".EMF") return PictureKind::Metafile;
  return PictureKind::Unknown;
}

QImage DecodePictureAs(std::span<const std::uint8_t> bytes, PictureKind kind, const QString& name) {
  if (kind == PictureKind::Jpeg) {
    try {
      return ToQImage(DecodeJpeg(bytes));
    } catch (const Error& e) {
      // A libjpeg failure is rethrown with the picture's name added in front of its own message.
      Fail(name, QString::fromStdString(e.message()));
    }
  }
  if (kind == PictureKind::Metafile) throw Error(ErrorKind::Picture, ("Unsupported picture format: " + name).toStdString());
  const char* format = QtFormatOf(kind);
  // Only Unknown gets here with no format, since JPEG and metafiles have already returned or
  // thrown.
  if (!format) Fail(name, "not a picture of a known format");
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  // Because the format is forced, bytes of another kind fail to read instead of being decoded as
  // whatever they turn out to be.
  QImageReader reader(&buffer, format);
  QImage image = reader.read();
  if (image.isNull()) Fail(name, reader.errorString());
  return image;
}

QImage DecodePicture(std::span<const std::uint8_t> bytes, PictureKind otherwise, const QString& name) {
  const PictureKind kind = PictureKindOfBytes(bytes);
  // A PNG saved under a .bmp name is still decoded as PNG.
  return DecodePictureAs(bytes, kind == PictureKind::Unknown ? otherwise : kind, name);
}

QImage LoadPictureFile(const QString& path, PictureKind otherwise) {
  const std::string bytes = ReadFileBytes(path.toStdString());
  return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, otherwise, path);
}

}  // namespace brenquil
