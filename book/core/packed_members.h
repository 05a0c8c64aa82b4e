#pragma once

// Members whose bytes are packed already (pictures, media, archives, note archives): a book's
// archives store them without compressing them again.
#include <span>
#include <string>

namespace brenquil {

std::span<const char* const> NoCompressionMasks();
bool IsPackedMember(const std::string& name);

}  // namespace brenquil
