/*
 * Converts text between Windows code-page numbers through iconv, naming 65001 "UTF-8" and any
 * other number "CP<n>". AnsiToUtf8 and Utf8ToAnsi pair settings::kAnsiCodePage with UTF-8. The
 * result is nullopt when iconv cannot open the pair or stops on input it cannot convert.
 */
#include "book/core/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "brenquil/settings.h"

namespace brenquil {
namespace {

std::string iconvName(int codePage) { return codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage); }

}  // namespace

std::optional<std::string> ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage) {
  // Equal pages or empty text are returned unchanged, without checking that the text is valid.
  if (fromCodePage == toCodePage || text.empty()) return std::string(text);
  iconv_t cd = iconv_open(iconvName(toCodePage).c_str(), iconvName(fromCodePage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::vector<char> buffer(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    // E2BIG only means the buffer filled: what was converted is already appended, and the next
    // pass starts with the buffer empty.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> AnsiToUtf8(std::string_view ansi) {
  return ConvertCodePage(ansi, settings::kAnsiCodePage, 65001);
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  return ConvertCodePage(utf8, 65001, settings::kAnsiCodePage);
}

}  // namespace brenquil
