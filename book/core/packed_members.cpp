/*
 * Lists file masks for members that are stored uncompressed.
 */
#include "book/core/packed_members.h"

#include <algorithm>

#include "archive/mask_match.h"

namespace brenquil {

namespace {
const char* const kNoCompressionMasks[] = {
    "*.jpg", "*.png", "*.jpeg", "*.gif", "*.skk", "*.bbg", "*.bkk", "*.bk1", "*.sbg", "*.sbk",
    "*.blm", "*.mp3", "*.mp4", "*.mov", "*.ico", "*.wmf", "*.rm",  "*.rmvb", "*.avi", "*.wmv",
    "*.wma", "*.flv", "*.mpg", "*.dat", "*.asf", "*.mid", "*.rar", "*.zip", "*.cab", "*.7z"};
}  // namespace

std::span<const char* const> NoCompressionMasks() { return kNoCompressionMasks; }

bool IsPackedMember(const std::string& name) {
  const auto masks = NoCompressionMasks();
  // A name counts as packed when any one of the masks matches it.
  return std::any_of(masks.begin(), masks.end(), [&name](const char* mask) { return MatchesMask(name, mask); });
}

}  // namespace brenquil
