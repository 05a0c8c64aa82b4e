#pragma once

// A file written beside the one it stands for and renamed over it only once it is whole, so a
// failure leaves the old file as it was and no half-written one under its name.
#include <string>

#include "archive/unique_fd.h"

namespace brenquil::tool {

class FileReplacement {
 public:
  // Makes the temporary file beside the file that `path` names. A symbolic link is followed to
  // the file it points to, which is the one replaced: the link stays. Throws EFCreateError.
  explicit FileReplacement(const std::string& path);
  // Removes the temporary file unless it was committed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  const std::string& temporary() const { return temporary_; }
  // The temporary file's descriptor, now the caller's; -1 after the first call.
  int takeDescriptor() { return fd_.release(); }
  // Closes the temporary file's descriptor, for a caller that writes the file by its name.
  void closeDescriptor() { fd_.reset(); }
  // Gives the temporary file the mode (and, where allowed, the owner) of the file it replaces,
  // or the mode a new file gets, and renames it over that file. Throws EFCreateError.
  void commit();
  // The same with `mode` whether or not there was a file before.
  void commit(unsigned mode);

 private:
  std::string path_;    // as given, for messages
  std::string target_;  // the file replaced, links followed
  std::string temporary_;
  UniqueFd fd_;
  bool committed_ = false;
  void rename();
};

// The file that `path` names once symbolic links are followed; `path` itself when it is not a
// link. A link to nothing gives the path the link points to, where a new file would be made.
std::string FollowLinks(const std::string& path);

}  // namespace brenquil::tool
