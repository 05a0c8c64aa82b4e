/*
 * Builds a scheme archive in memory from a folder. An optional sizes.ini overrides the design
 * sizes key by key. Each picture member present as NAME.jpg must start like a JPEG and is stored.
 * A settings member holding the scheme name, the sizes and which pictures exist is added last, and
 * the members are written with the scheme password.
 */
#include "tools/book/scheme_builder.h"

#include <filesystem>

#include "archive/read_file.h"
#include "archive/stream.h"
#include "base/code_page.h"
#include "base/ini_text.h"
#include "base/text_util.h"
#include "brenquil/settings.h"
#include "skin/core/scheme_settings.h"
#include "tools/book/archive_writer.h"
#include "tools/book/book_source.h"

namespace brenquil::tool {

namespace fs = std::filesystem;

namespace {
// A file of the scheme folder that is there but cannot be read is a fault of the source.
std::string slurp(const fs::path& p) {
  try {
    return ReadFileBytes(p.string());
  } catch (const EFileError& e) {
    // Only unreadable files reach this; absent files are skipped by the callers' is_regular_file
    // checks.
    throw SourceProblem(p.filename().string(), 0, "cannot be read: " + e.Reason());
  }
}
}  // namespace

std::string BuildSchemeArchive(const std::string& folder, const std::string& nameUtf8) {
  const fs::path root(folder);
  if (!fs::is_directory(root)) throw SourceProblem(folder, 0, "is not a folder");
  std::array<int, 12> sizes = kDesignSizes;
  if (fs::is_regular_file(root / "sizes.ini")) {
    const IniText ini(slurp(root / "sizes.ini"));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const auto v = ini.value("Window", kSchemeSizeKeys[i]);
      if (!v) continue;
      const auto n = ParseInt(*v, false);
      // A negative or non-numeric value stops the build; an absent key keeps its design size.
      if (!n || *n < 0) throw SourceProblem("sizes.ini", 0, std::string(kSchemeSizeKeys[i]) + " must be a whole number");
      sizes[i] = *n;
    }
  }
  // The name is converted before any picture is read, so a name the code page cannot hold fails
  // early.
  const auto name = Utf8ToAnsi(nameUtf8);
  if (!name) throw SourceProblem(folder, 0, "the scheme name '" + nameUtf8 + "' cannot be written in the book's code page");

  std::vector<NewMember> members;
  // Indexed like kSchemePictureMembers; a missing .jpg leaves its flag false in the settings.
  std::array<bool, 15> pictures{};
  for (std::size_t i = 0; i < kSchemePictureMembers.size(); ++i) {
    const fs::path file = root / (std::string(kSchemePictureMembers[i]) + ".jpg");
    if (!fs::is_regular_file(file)) continue;
    std::string bytes = slurp(file);
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
      throw SourceProblem(file.filename().string(), 0, "is not a JPEG picture");
    members.push_back({kSchemePictureMembers[i], std::move(bytes), 32});
    pictures[i] = true;
  }
  members.push_back({kSchemeSettingsMember, FormatSchemeSettings(*name, sizes, pictures), 2});
  return WriteArchive(*name, settings::kSchemePassword, members);
}

}  // namespace brenquil::tool
