/*
 * Produces repeatable benchmark content from a seed. A small shift-xor generator drives two
 * producers: one writes capitalised sentences from a fixed word table, the other encodes synthetic
 * RGB pictures to JPEG in memory with libjpeg. MixedContent alternates long text runs with a cycle
 * of twelve such pictures and cuts the result to the exact size asked for. The same seed always
 * gives the same bytes.
 */
#include "bench/bench_content.h"

#include <cstdio>
#include <jpeglib.h>

#include <vector>

namespace brenquil::bench {
namespace {

// Shift-xor generator over 32-bit state. A state of zero would stay zero.
struct Random {
  std::uint32_t x;
  std::uint32_t next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
};

const char* const kWords[] = {
    "the",   "of",     "and",    "a",      "to",      "in",     "is",      "you",    "that",  "it",
    "note",  "book",   "chapter", "reader", "window",  "archive", "picture", "line",   "page",  "table",
    "with",  "for",    "was",    "on",     "are",     "as",     "this",    "be",     "at",    "have",
    "from",  "or",     "one",    "had",    "by",      "word",   "but",     "not",    "what",  "all",
    "were",  "we",     "when",   "your",   "can",     "said",   "there",   "use",    "an",    "each",
    "which", "she",    "do",     "how",    "their",   "if",     "will",    "up",     "other", "about",
    "river", "mountain", "garden", "letter", "morning", "history", "music", "season", "market", "bridge",
};

void appendText(std::string& out, std::size_t n, Random& r) {
  // Appends exactly n bytes: whole words are added until the target is passed, then the tail is
  // cut, so the last word may be partial.
  const std::size_t end = out.size() + n;
  int inSentence = 0;
  while (out.size() < end) {
    std::string w = kWords[r.next() % (sizeof kWords / sizeof kWords[0])];
    // Table words are lowercase ASCII, so shifting the first letter capitalises the first word of
    // each sentence.
    if (inSentence == 0 && !w.empty()) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    out += w;
    ++inSentence;
    // A sentence ends only after more than six words, then with a 1 in 9 chance per word. One
    // ending in five is a CR LF line break instead of a space.
    if (inSentence > 6 && r.next() % 9 == 0) {
      out += r.next() % 5 == 0 ? ".\r\n" : ". ";
      inSentence = 0;
    } else {
      out += ' ';
    }
  }
  out.resize(end);
}

}  // namespace

std::string MakeJpeg(int width, int height, std::uint32_t seed) {
  Random r{seed * 2654435761u + 1};
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      // Random grain of 0 to 47 is added over the gradients, which keeps the picture from
      // compressing further.
      const unsigned grain = r.next() % 48;
      p[0] = static_cast<unsigned char>((x * 255 / width + grain + seed * 37) & 0xFF);
      p[1] = static_cast<unsigned char>((y * 255 / height + grain) & 0xFF);
      p[2] = static_cast<unsigned char>(((x ^ y) + grain) & 0xFF);
    }
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // libjpeg allocates `buffer` and sets `size` during compression. The bytes are copied into the
  // string before the buffer is freed.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  // One scanline per call, taken from the row-major pixel array.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &pixels[static_cast<std::size_t>(c.next_scanline) * width * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

std::string MixedContent(std::size_t size, std::uint32_t seed) {
  Random r{seed * 747796405u + 2891336453u};
  std::vector<std::string> pictures;
  // Twelve pictures are made once per call and reused in turn.
  for (std::uint32_t i = 0; i < 12; ++i) pictures.push_back(MakeJpeg(640, 480, seed * 100 + i));
  std::string out;
  out.reserve(size + (1 << 20));
  std::size_t next = 0;
  while (out.size() < size) {
    // Text runs are 150,000 to 349,999 bytes. The final resize may cut the last run or picture.
    appendText(out, 150000 + r.next() % 200000, r);
    out += pictures[next++ % pictures.size()];
  }
  out.resize(size);
  return out;
}

}  // namespace brenquil::bench
