/*
 * Turns text into signed byte values, one per character, each XOR-ed with a mask drawn from a
 * rolling six-byte key, and turns them back. The mode picks the key, the separator and whether the
 * text is reversed. Mode 1 uses a fresh random key and appends it after an "S", scrambled itself.
 * Encoding and decoding step the key state identically: one nextMask and one shift per character.
 */
#include "book/core/text_scrambler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "archive/crypto/random_bytes.h"
#include "base/error.h"
#include "base/text_util.h"
#include "brenquil/settings.h"

namespace brenquil {
namespace {

struct ModeSetup {
  const char* key;  // six characters
  char separator;
  bool reversed;
};

ModeSetup setupFor(int mode) {
  switch (mode) {
    case 11: return {settings::kScramblerKeyMode11, '.', true};
    case 21: return {settings::kScramblerKeyDefault, '$', false};
    case 24: return {settings::kScramblerKeyMode24, '.', true};
    case 30: return {settings::kScramblerKeyMode30, '.', true};
    default: return {settings::kScramblerKeyDefault, '$', true};
  }
}

// k[0..5] is the key window, k[6] the mask of the current character; all read as signed bytes.
class KeyState {
 public:
  explicit KeyState(std::string_view key6) {
    for (int i = 0; i < 6; ++i) k_[i] = static_cast<std::int8_t>(key6[static_cast<std::size_t>(i)]);
  }
  std::int8_t nextMask() {
    // Example: with k = 10, 20, 3, 5, 40, 30, s is 10+20+6 = 36 and d is 10, so the mask is 26;
    // "A" (65) XOR 26 gives 91.
    const int s = k_[0] + k_[1] + static_cast<std::int8_t>(k_[2] ^ k_[3]);
    const int d = std::abs(k_[4] - k_[5]);
    k_[6] = static_cast<std::int8_t>(static_cast<std::uint8_t>((s - d) % 255));
    return k_[6];
  }
  // The window slides by one, so the mask just made becomes k[5] for the next character.
  void shift() { std::copy(k_.begin() + 1, k_.end(), k_.begin()); }

 private:
  std::array<std::int8_t, 7> k_{};
};

std::string randomKeyText() {
  std::array<std::uint8_t, 6> key;
  RandomBelow(254, key.data(), key.size());
  return std::string(key.begin(), key.end());
}

std::string encode(std::string_view text, int mode, const PumpCallback& pump) {
  const ModeSetup setup = setupFor(mode);
  std::string source(text);
  if (setup.reversed) std::reverse(source.begin(), source.end());
  // Modes 2 to 9 and negative modes return the text reversed but not scrambled.
  if (mode != 0 && mode != 1 && mode < 10) return source;

  const std::string randomKey = mode == 1 ? randomKeyText() : std::string();
  KeyState key(mode == 1 ? std::string_view(randomKey) : std::string_view(setup.key));
  std::string out;
  // A character takes at most five bytes: "-128" plus the separator.
  out.reserve(source.size() * 5);
  for (const char c : source) {
    const std::int8_t mask = key.nextMask();
    out += std::to_string(static_cast<std::int8_t>(static_cast<std::uint8_t>(c) ^ static_cast<std::uint8_t>(mask)));
    out += setup.separator;
    key.shift();
    if (pump) pump();
  }
  if (mode == 1) {
    out += 'S';
    // The key part is encoded with mode 0: the default key, "$" and reversal.
    out += encode(randomKey, 0, pump);
  }
  return out;
}

int parseField(std::string_view field) {
  const auto value = ParseInt(field, /*allowHex=*/false);
  if (!value) throw Error(ErrorKind::Scramble, "'" + BookTextForMessage(field) + "' is not a valid integer value");
  return *value;
}

std::string decode(std::string_view text, int mode, const PumpCallback& pump) {
  const ModeSetup setup = setupFor(mode);
  std::string keyText = setup.key;
  std::string_view payload = text;
  if (mode == 1) {
    // Encoded fields hold only digits, "-" and the separator, so the last "S" starts the key part.
    const std::size_t s = text.rfind('S');
    if (s == std::string_view::npos) throw Error(ErrorKind::Scramble, "scrambled text has no key part");
    keyText = decode(text.substr(s + 1), 0, pump);
    // A key part shorter than six bytes cannot fill the key window.
    if (keyText.size() < 6) throw Error(ErrorKind::Scramble, "scrambled text has a short key part");
    payload = text.substr(0, s);
  }
  KeyState key(keyText);
  std::string out;
  std::size_t fieldStart = 0;
  // Only fields closed by a separator are decoded; any text after the last separator is ignored.
  for (std::size_t i = 0; i < payload.size(); ++i) {
    if (payload[i] == setup.separator) {
      const std::int8_t mask = key.nextMask();
      const int value = parseField(payload.substr(fieldStart, i - fieldStart));
      out += static_cast<char>(static_cast<std::uint8_t>(value) ^ static_cast<std::uint8_t>(mask));
      key.shift();
      fieldStart = i + 1;
    }
    if (pump) pump();
  }
  // Undoes the reversal that encode applies in every mode except 21.
  if (mode != 21) std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

std::string TextScrambler(std::string_view text, int mode, bool encodeText, const PumpCallback& pump) {
  // An empty text gives an empty result in both directions, with no key part even in mode 1.
  if (text.empty()) return {};
  return encodeText ? encode(text, mode, pump) : decode(text, mode, pump);
}

}  // namespace brenquil
