/*
 * Decides whether a failed open means the bytes hold no archive: only native 35 or 40, or any
 * EReadError.
 */
#include "archive/archive_error.h"

#include "archive/arc_exception.h"
#include "archive/stream.h"

namespace brenquil {

bool IsNotAnArchive(const std::exception& e) {
  if (const auto* arc = dynamic_cast<const EArcException*>(&e))
    return arc->NativeError() == native::kInvalidArchive || arc->NativeError() == native::kNoZip64End;
  return dynamic_cast<const EReadError*>(&e) != nullptr;
}

}  // namespace brenquil
