/*
 * Reads what an export shows of the whole book from its archive and settings. ReadBookIcon opens
 * the scheme member as a nested archive held in memory. BookTitle takes the first non-blank title
 * from the settings line, then the first outline entry, then the caller's fallback.
 */
#include "export/book_meta.h"

#include "archive/archiver.h"
#include "archive/stream.h"
#include "base/code_page.h"
#include "brenquil/settings.h"
#include "export/page_model.h"

namespace brenquil::exporting {

std::string ReadBookIcon(TBaseArchiver& book, const StTxt& st) {
  if (st.schemeMember().empty()) return {};
  try {
    TMemoryStream bytes;
    book.ExtractToStream(st.schemeMember(), bytes);
    bytes.SetPosition(0);
    TArchiver scheme;
    // Password prompts are skipped while opening; the scheme password is set once the archive is
    // open, before the icon member is looked up.
    scheme.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
    scheme.OpenArchive(bytes, false);
    scheme.Password = settings::kSchemePassword;
    if (!scheme.HasMember("ExeICO")) return {};
    std::string icon;
    scheme.ExtractToString("ExeICO", icon);
    return icon;
  } catch (const std::exception&) {
    return {};
  }
}

std::string BookTitle(const StTxt& st, const std::vector<TocNode>& toc, const std::string& fallback) {
  const BookWindowSettings settings = ParseSettingsLine(st.settingsLine());
  // When the title does not convert from ANSI, its trimmed bytes are used as they are.
  if (settings.title && !Trimmed(*settings.title).empty())
    return AnsiToUtf8(*settings.title).value_or(std::string(Trimmed(*settings.title)));
  if (!toc.empty() && !Trimmed(toc.front().data.Title).empty()) return TitleUtf8(toc.front().data);
  return fallback;
}

}  // namespace brenquil::exporting
