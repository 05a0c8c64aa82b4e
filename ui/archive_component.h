#pragma once

// The settings every archive component of the window carries: corrupted files are not
// extracted, the fastest compression, OEM names, flushed buffers, and the kinds of file that
// are stored without compression.
#include "archive/archiver.h"

namespace brenquil {

// `name` prefixes the component's error messages ("CKuFN", "CKuFNTem").
void SetUpArchiveComponent(TArchiver& archive, const char* name);

}  // namespace brenquil
