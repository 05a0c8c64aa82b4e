#pragma once

// Picture formats a document may hold, told apart by their first bytes.
#include <cstddef>
#include <cstdint>

namespace brenquil {

enum class PictureFormat { Unknown, Jpeg, Png, Gif, Bmp };

PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size);

const char* PictureFormatName(PictureFormat format);  // "JPEG", "PNG", "GIF", "BMP" or ""

}  // namespace brenquil
