/*
 * Converts between the build's ANSI code page and UTF-8 through ConvertCodePage, passing nullopt
 * on through.
 */
#include "base/code_page.h"

#include "archive/ansi_case.h"
#include "archive/name_codec.h"
#include "brenquil/settings.h"

namespace brenquil {

std::optional<std::string> AnsiToUtf8(std::string_view ansi) {
  return ConvertCodePage(ansi, settings::kAnsiCodePage, kCodePageUtf8);
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  return ConvertCodePage(utf8, kCodePageUtf8, settings::kAnsiCodePage);
}

}  // namespace brenquil
