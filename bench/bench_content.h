#pragma once

// Content that looks like what books hold: running text with already-compressed pictures
// (JPEG) between its paragraphs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace brenquil::bench {

// `size` bytes, the same for the same seed; about a third of them pictures.
std::string MixedContent(std::size_t size, std::uint32_t seed = 1);

// One JPEG picture of `width` x `height` pixels: gradients and grain, so it compresses no further.
std::string MakeJpeg(int width, int height, std::uint32_t seed);

}  // namespace brenquil::bench
