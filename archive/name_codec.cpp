#include "archive/name_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <memory>
#include <vector>

#include "archive/ansi_case.h"
#include "archive/internal/records.h"
#include "archive/crypto/algorithms.h"
#include "archive/crypto/block_cipher.h"
#include "archive/crypto/buffer_cipher.h"
#include "brenquil/settings.h"

namespace brenquil {
namespace {

std::string codePageName(int codePage) { return codePage == kCodePageUtf8 ? "UTF-8" : "CP" + std::to_string(codePage); }

}  // namespace

std::optional<std::string> ConvertCodePage(std::string_view text, int from, int to) {
  if (from == to || text.empty()) return std::string(text);
  const iconv_t opened = iconv_open(codePageName(to).c_str(), codePageName(from).c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, int (*)(iconv_t)> cd(opened, iconv_close);
  std::string out;
  std::vector<char> buffer(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* dst = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t r = iconv(cd.get(), &in, &inLeft, &dst, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
  }
  return out;
}

std::string NameKey() { return std::to_string(settings::kNameKeyConstant); }

std::string OemToAnsi(const std::string& name) {
  return ConvertCodePage(name, settings::kOemCodePage, settings::kAnsiCodePage).value_or(name);
}

std::string AnsiToOem(const std::string& name) {
  return ConvertCodePage(name, settings::kAnsiCodePage, settings::kOemCodePage).value_or(name);
}

std::string AnsiToFileSystem(const std::string& name) {
  return ConvertCodePage(name, settings::kAnsiCodePage, kCodePageUtf8).value_or(name);
}

namespace {
// The name key never changes, so its cipher is keyed once; a directory of 100,000 encrypted
// names would otherwise hash the key and run the key schedule 100,000 times. Once per thread:
// the library's cipher objects may use scratch space of their own while they work, and the
// book builder enciphers names on several threads at once.
const BlockCipher& nameCipher() {
  static thread_local const std::unique_ptr<BlockCipher> cipher =
      MakeBlockCipher(caRijndael_256, CipherKeyFromPassword(caRijndael_256, NameKey()));
  return *cipher;
}
}  // namespace

void EncipherName(std::string& name) {
  CtsEncipher(nameCipher(), reinterpret_cast<std::uint8_t*>(name.data()), name.size());
}

void DecipherName(std::string& name) {
  CtsDecipher(nameCipher(), reinterpret_cast<std::uint8_t*>(name.data()), name.size());
}

std::string ReadableName(std::string stored, bool enciphered, bool oem, bool utf8) {
  if (enciphered) DecipherName(stored);
  if (oem) stored = OemToAnsi(stored);
  // A UTF-8 name has no two-byte characters of a code page to step over.
  if (utf8) std::replace(stored.begin(), stored.end(), '\\', '/');
  else ForwardSlashes(stored);
  return stored;
}

}  // namespace brenquil
