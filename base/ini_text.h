#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenquil {

// An in-memory ini store: sections in square brackets, one "key=value" per line. Section and
// key names match without regard to ASCII letter case; blank lines and lines starting with ";"
// are ignored; blanks around "=" are dropped. Text keeps the order things were created in.
class IniText {
 public:
  IniText() = default;
  explicit IniText(std::string_view text);

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The value as an integer (decimal, "$" or "0x" hex); `fallback` when missing or not one.
  int readInteger(std::string_view section, std::string_view key, int fallback) const;

  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);

  bool hasSection(std::string_view section) const;
  // Sections in creation order, each followed by an empty line; lines end with CR LF.
  std::string toText() const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  Section* findSection(std::string_view name);
  const Section* findSection(std::string_view name) const;
  std::vector<Section> sections_;
};

}  // namespace brenquil
