#pragma once

// The text of an exception, for the message box that shows it.
#include <QString>
#include <exception>

namespace brenquil {

// Messages carry text of two kinds: what comes out of a book or an archive (member names, lines
// of the table of contents) is in the ANSI code page, while file names and the system's own
// texts are in the file system's encoding. Each message is decoded by where its text came from,
// so a path reads as it does on disk, whatever characters it holds.
QString ExceptionText(const std::exception& e);

}  // namespace brenquil
