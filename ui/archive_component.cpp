#include "ui/archive_component.h"

#include <iterator>

namespace brenquil {
namespace {

const char* const kNoCompressionMasks[] = {
    "*.jpg", "*.png", "*.jpeg", "*.gif", "*.skk", "*.bbg", "*.bkk", "*.bk1", "*.sbg", "*.sbk",
    "*.blm", "*.mp3", "*.mp4", "*.mov", "*.ico", "*.wmf", "*.rm",  "*.rmvb", "*.avi", "*.wmv",
    "*.wma", "*.flv", "*.mpg", "*.dat", "*.asf", "*.mid", "*.rar", "*.zip", "*.cab", "*.7z"};

}  // namespace

void SetUpArchiveComponent(TArchiver& archive, const char* name) {
  archive.Name = name;
  archive.ExtractCorruptedFiles = false;
  archive.SetCompressionLevel(clFastest);
  archive.Options.FlushBuffers = true;
  archive.Options.OEMFileNames = true;
  archive.NoCompressionMasks.assign(std::begin(kNoCompressionMasks), std::end(kNoCompressionMasks));
}

}  // namespace brenquil
