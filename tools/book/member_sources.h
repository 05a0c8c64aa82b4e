#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"

namespace brenquil::tool {

struct MemberSource {
  std::string name;  // ANSI, as stored; a folder entry ends in "/"
  std::string file;  // on disk; empty for a folder entry
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // Unix time of the file
  bool readOnly = false;
};

// Why a list of sources could not be made: the problem, and whether it is the arguments'
// (exit 2) or the disk's (exit 1).
struct SourceProblem {
  std::string text;
  bool usage = false;
  explicit operator bool() const { return !text.empty(); }
};

// The members that PATH and NAME=PATH arguments stand for: a file under its relative path or
// NAME; a folder with every file below it, under the folder's path or NAME followed by the
// path inside it, and its empty folders as folder entries. Names are typed and found in UTF-8
// and converted to the ANSI code page. `archive` (the file being written) is never a source.
SourceProblem ParseMemberSources(const std::vector<std::string>& args, const std::string& archive,
                                 std::vector<MemberSource>& out);

// The member format that create and add write: --native and --standard choose; without them,
// standard ZIP members when `zipFile` (an archive named .zip, or a ZIP file another program
// made), the block format otherwise. `problem` says why the options cannot be had together.
struct FormatChoice {
  TArcMemberFormat format = mfNative;
  std::string problem;
};
FormatChoice ChooseMemberFormat(bool nativeOption, bool standardOption, bool zipFile);
// The problem with standard members that a password would encrypt: the traditional ZIP cipher
// is not written.
inline constexpr char kStandardNoCipher[] =
    "standard ZIP members cannot be encrypted; give --native to encrypt members in the block format";
// Whether a path names a ZIP file by its extension (.zip, in any case).
bool NamedAsZip(const std::string& path);

// Adds every source inside one update, the files read at the commit, and closes the archive
// with that commit. Returns the exit code: an error, with its message on stderr, when the
// commit gave up on a member; throws when the commit or the closing of the file failed (the
// archive is then as it was before), so that an archive that was not written is never a
// success. A progress line shows while the files are read, unless `quiet`. `archive` names the
// archive in messages.
int AddCommitAndClose(TArchiver& archiver, const std::vector<MemberSource>& sources, const std::string& archive,
                      const std::string& action, bool quiet);

}  // namespace brenquil::tool
