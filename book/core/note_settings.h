#pragma once

#include <string>
#include <string_view>

namespace brenquil {

// The settings of one note ("$set.txt"): background picture, note password, pop-up note.
struct NoteSettings {
  std::string backgroundMember;   // "DTBJ": member name of the background picture, "" for none
  std::string scrambledPassword;  // "m": the note password scrambled with mode 11, "" for none
  bool hasPopup = false;          // "IsBLT" non-zero
  std::string popupCaption;       // "BLTCap"
  int popupWidth = 300;           // "BLT"/"W"
  int popupHeight = 220;          // "BLT"/"H"
};

inline constexpr char kNoteSettingsSuffix[] = "$set.txt";
inline constexpr char kNoteTextSuffix[] = "A1.rtt";
inline constexpr char kNotePopupSuffix[] = "$BLT1.rtt";
inline constexpr char kNoteArchiveSuffix[] = ".SKK";

// Reads the ini text; an empty text gives the defaults.
NoteSettings ParseNoteSettings(std::string_view text);
// Writes settings in the layout ParseNoteSettings reads.
std::string FormatNoteSettings(const NoteSettings& settings);

}  // namespace brenquil
