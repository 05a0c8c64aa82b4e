#pragma once

// Notes that read like a Chinese and English notebook, for the search benchmark: sentences
// built from word lists by sentence patterns, words drawn with a Zipf distribution, so that
// common words are common and pieces of two characters repeat as they do in real text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenquil::bench {

struct MixedNote {
  std::string title;                    // UTF-8
  std::vector<std::string> paragraphs;  // UTF-8, about half the bytes Chinese
  std::vector<std::string> popup;       // the pop-up note's paragraphs; most notes have none
  bool locked = false;
};

class MixedText {
 public:
  explicit MixedText(std::uint32_t seed);

  // One note of about `bytes` bytes of text.
  MixedNote note(std::size_t bytes);
  std::string chineseSentence();
  std::string englishSentence();

  std::uint32_t next();

 private:
  std::uint32_t state_;
};

// A two-character word of the lists that about a tenth of the notes hold.
inline constexpr char kCommonChineseWord[] = "天气";

}  // namespace brenquil::bench
