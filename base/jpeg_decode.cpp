#include "base/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace brenquil {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, err->message);
  std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {}  // warnings of damaged data are not printed

}  // namespace

RgbImage DecodeJpeg(std::span<const std::uint8_t> bytes, std::size_t maxPixels) {
  if (bytes.size() < 4) throw Error(ErrorKind::Jpeg, "JPEG error #1: not a JPEG picture");
  jpeg_decompress_struct info{};
  ErrorManager err{};
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  err.base.emit_message = onMessage;
  // Everything that must survive the longjmp lives outside this frame's registers.
  RgbImage* volatile image = new RgbImage();
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete image;
    throw Error(ErrorKind::Jpeg, std::string("JPEG error: ") + err.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Refused before decoding starts: a progressive picture allocates its whole coefficient
  // buffer and reads every scan inside jpeg_start_decompress, so a header claiming 65500 x 65500
  // pixels would cost gigabytes and seconds before the size could be checked afterwards.
  if (static_cast<std::size_t>(info.image_width) * info.image_height > maxPixels) {
    jpeg_destroy_decompress(&info);
    delete image;
    throw Error(ErrorKind::Jpeg, "JPEG error: the picture is too large");
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t w = info.output_width, h = info.output_height;
  if (w == 0 || h == 0 || w * h > maxPixels) {
    jpeg_destroy_decompress(&info);
    delete image;
    throw Error(ErrorKind::Jpeg, "JPEG error: the picture is too large");
  }
  image->width = static_cast<int>(w);
  image->height = static_cast<int>(h);
  image->rgb.resize(w * h * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->rgb.data() + static_cast<std::size_t>(info.output_scanline) * w * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  RgbImage result = std::move(*image);
  delete image;
  return result;
}

}  // namespace brenquil
