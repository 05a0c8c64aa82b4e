#pragma once

// Book texts are 8-bit in the ANSI code page; the window shows Unicode.
#include <QString>
#include <string>

#include "base/code_page.h"

namespace brenquil {

inline QString FromAnsi(const std::string& ansi) {
  const auto utf8 = AnsiToUtf8(ansi);
  return utf8 ? QString::fromStdString(*utf8) : QString::fromLatin1(ansi.data(), static_cast<qsizetype>(ansi.size()));
}

// Characters the code page cannot hold become "?".
inline std::string ToAnsi(const QString& text) {
  if (const auto ansi = Utf8ToAnsi(text.toStdString())) return *ansi;
  std::string out;
  for (const QChar c : text) {
    const auto one = Utf8ToAnsi(QString(c).toStdString());
    out += one ? *one : std::string("?");
  }
  return out;
}

}  // namespace brenquil
