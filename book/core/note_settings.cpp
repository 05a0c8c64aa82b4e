/*
 * Reads and writes a note's ini settings.
 */
#include "book/core/note_settings.h"

#include "base/ini_text.h"

namespace brenquil {

NoteSettings ParseNoteSettings(std::string_view text) {
  NoteSettings s;
  if (text.empty()) return s;
  const IniText ini(text);
  s.backgroundMember = ini.readString("SET", "DTBJ", "");
  s.scrambledPassword = ini.readString("SET", "m", "");
  s.hasPopup = ini.readInteger("SET", "IsBLT", 0) != 0;
  // The pop-up caption and size are read and written only when the pop-up flag is set; otherwise
  // they keep their defaults of 300 by 220.
  if (s.hasPopup) {
    s.popupCaption = ini.readString("SET", "BLTCap", "");
    s.popupWidth = ini.readInteger("BLT", "W", 300);
    s.popupHeight = ini.readInteger("BLT", "H", 220);
  }
  return s;
}

std::string FormatNoteSettings(const NoteSettings& s) {
  IniText ini;
  ini.writeString("SET", "DTBJ", s.backgroundMember);
  ini.writeString("SET", "m", s.scrambledPassword);
  ini.writeInteger("SET", "IsBLT", s.hasPopup ? 1 : 0);
  if (s.hasPopup) {
    ini.writeString("SET", "BLTCap", s.popupCaption);
    ini.writeInteger("BLT", "W", s.popupWidth);
    ini.writeInteger("BLT", "H", s.popupHeight);
  }
  return ini.toText();
}

}  // namespace brenquil
