#pragma once

// Constants shared by the RVF writer and reader.
#include <cstddef>
#include <cstdint>

namespace brenquil::rvf {

inline constexpr char kMagic[4] = {'B', 'R', 'V', 'F'};
inline constexpr char kEndMark[4] = {'E', 'N', 'D', '.'};

// Font flags of a text style.
inline constexpr std::uint8_t kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8,
                              kFontOverline = 16;
// Behaviour flags of a text style.
inline constexpr std::uint8_t kTextJump = 1, kTextProtected = 2, kTextUnicode = 4;
// Border sides.
inline constexpr std::uint8_t kSideLeft = 1, kSideTop = 2, kSideRight = 4, kSideBottom = 8;
// Item flags.
inline constexpr std::uint8_t kItemStartsParagraph = 1, kItemPageBreak = 2, kItemCheckpoint = 4,
                              kItemChecked = 8;

// Smallest encodings, used to refuse counts that the remaining input cannot hold.
inline constexpr std::size_t kMinTextStyle = 4 + 4 + 4 + 1 + 16 + 1 + 1 + 4;
inline constexpr std::size_t kMinParaStyle = 4 + 1 + 24 + (1 + 4 + 4 + 1 + 4) + 4 + 4;
inline constexpr std::size_t kMinListStyle = 4 + 4;
inline constexpr std::size_t kMinListLevel = 1 + 4 + 4 + 4 + 4;
inline constexpr std::size_t kMinItem = 1 + 1 + 16 + 4 + 4;

}  // namespace brenquil::rvf
