#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brenquil {

// The twelve border sizes of a scheme, in the order of their keys in "[st].txt".
inline constexpr std::array<const char*, 12> kSchemeSizeKeys = {
    "ExeTLw", "ExeTRw", "ExeTW", "ExeBLw", "ExeBRw", "ExeBW", "ExeLTw", "ExeLBw", "ExeLW", "ExeRTw", "ExeRBw", "ExeRW"};
inline constexpr std::array<int, 12> kDesignSizes = {137, 137, 49, 137, 137, 41, 97, 94, 41, 94, 94, 41};

// The picture members, in the order the writer adds them.
inline constexpr std::array<const char*, 15> kSchemePictureMembers = {
    "ExeICO", "ExeTL", "ExeTR", "ExeTC", "ExeBL", "ExeBR", "ExeBC", "ExeLT",
    "ExeLB",  "ExeLC", "ExeRT", "ExeRB", "ExeRC", "ExeLisBJ", "ExeTxtBJ"};

inline constexpr char kSchemeSettingsMember[] = "[st].txt";

struct SchemeSettings {
  std::array<std::optional<int>, 12> sizes;  // absent: keep the current size
  std::array<bool, 15> pictures{};            // which picture members the scheme holds
};

// Reads "[st].txt" of a scheme; sizes that are missing or not integers stay absent.
SchemeSettings ParseSchemeSettings(std::string_view text);

// Writes "[st].txt": SET/VER, Window with Caption and the sizes, and WindowTu when a picture
// is saved.
std::string FormatSchemeSettings(std::string_view caption, const std::array<int, 12>& sizes,
                                 const std::array<bool, 15>& pictures);

}  // namespace brenquil
