/*
 * Parses ini text into ordered sections of key and value pairs, answers case-insensitive lookups
 * and writes text back out. The constructor and writeString both reuse an existing section through
 * findSection, so each name appears once. Entries keep their order, and lookups and writes act on
 * the first matching key.
 */
#include "base/ini_text.h"

#include "base/text_util.h"

namespace brenquil {

IniText::IniText(std::string_view text) {
  Section* current = nullptr;
  for (const std::string& raw : SplitLines(text)) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';') continue;
    // A repeated section header reopens the existing section, so its entries join the earlier
    // ones.
    if (line.front() == '[' && line.back() == ']') {
      const std::string_view name = line.substr(1, line.size() - 2);
      current = findSection(name);
      if (!current) {
        sections_.push_back({std::string(name), {}});
        current = &sections_.back();
      }
      continue;
    }
    // Key lines before the first section header are dropped.
    if (!current) continue;
    const std::size_t eq = line.find('=');
    // Lines without "=" are dropped. The value keeps any later "=" signs, because only the first
    // one splits.
    if (eq == std::string_view::npos) continue;
    // The first of two equal keys wins on reading, so keep both and let lookups take the first.
    current->entries.emplace_back(std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))));
  }
}

IniText::Section* IniText::findSection(std::string_view name) {
  for (auto& s : sections_)
    if (EqualsIgnoreAsciiCase(s.name, name)) return &s;
  return nullptr;
}

const IniText::Section* IniText::findSection(std::string_view name) const {
  // The const lookup reuses the mutable one; it only reads, so no object is changed.
  return const_cast<IniText*>(this)->findSection(name);
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  for (const auto& [k, v] : s->entries)
    if (EqualsIgnoreAsciiCase(k, key)) return v;
  return std::nullopt;
}

std::string IniText::readString(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto v = value(section, key);
  return v ? *v : std::string(fallback);
}

int IniText::readInteger(std::string_view section, std::string_view key, int fallback) const {
  const auto v = value(section, key);
  if (!v) return fallback;
  // A value that does not parse as an integer gives the fallback, as a missing key does.
  return ParseInt(*v).value_or(fallback);
}

void IniText::writeString(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = findSection(section);
  if (!s) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  // Replaces the first matching key, leaving any later duplicate as it is.
  for (auto& [k, v] : s->entries) {
    if (EqualsIgnoreAsciiCase(k, key)) {
      v = value;
      return;
    }
  }
  s->entries.emplace_back(std::string(key), std::string(value));
}

void IniText::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

bool IniText::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

// Keys and values come out as stored and are not escaped, so a value holding a line break would
// split when read back.
std::string IniText::toText() const {
  std::string out;
  for (const auto& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const auto& [k, v] : s.entries) out += k + "=" + v + "\r\n";
    out += "\r\n";
  }
  return out;
}

}  // namespace brenquil
