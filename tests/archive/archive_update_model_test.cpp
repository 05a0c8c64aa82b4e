// Seeded random sequences of updates, each committed on its own, on archives of several makers;
// after every commit the archive must hold what the model says, read by our reader from the
// file (and, behind a stub, from the archive's own offset, as a book is read). Members that
// another program wrote and that were never replaced must stay readable by Python's zipfile
// and by unzip.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"
#include "tests/archive/update_model.h"

namespace brenquil::test {
namespace {

// Each maker gets 24 archives, one per seed, and each archive gets 8 commits of a single op.
constexpr int kSeeds = 24;
constexpr int kSteps = 8;

// One row of the suite; fields left out keep their defaults, so each row is written positionally
// up to the last field it sets.
struct Maker {
  const char* what;
  bool zipFamily = false;
  const char* password = "";
  bool stub = false;          // a program in front, offsets counted from the archive's start
  bool reorder = false;       // the directory in another order than the data
  bool gaps = false;          // filler between and in front of the records
  const char* peer = nullptr;  // a kind of peer_zips.py: made by Python's zipfile
  bool standard = false;       // the steps add standard ZIP members
};

// gtest calls this to print the parameter, so failures and the test list show the RowName form.
void PrintTo(const Maker& m, std::ostream* os) { *os << RowName(m.what); }

// 24 bytes of script text, 700 zero bytes and 19 closing bytes make 743 bytes; concatenating onto
// a std::string keeps the zero bytes.
const std::string kStub = "#!/bin/sh\nexec a reader\n" + std::string(700, '\0') + "end of the program\n";

std::string Hex(const std::string& s) {
  // An empty string gives "-" so that every whitespace-separated field in the check list or
  // manifest stays present; Unhex maps "-" back to empty.
  if (s.empty()) return "-";
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char ch : s) {
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  return out;
}

std::string Unhex(const std::string& s) {
  if (s == "-") return {};
  std::string out;
  // Each pair of hex digits gives one byte, so "6162" gives "ab"; a trailing odd digit is dropped.
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) out += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
  return out;
}

std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  // stderr is merged into the output; status is the raw pclose wait status, or -1 when popen
  // fails, which is why callers decode it with WIFEXITED.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  status = ::pclose(p);
  return out;
}

std::string PeerScript() { return std::string(BRENQUIL_TEST_DATA) + "/archive/peer_zips.py"; }

// One of our archives with a few members, comments and an archive comment.
Model MakeOurs(const Maker& maker, const std::string& path, Choices& c, std::size_t& stubLength) {
  Model model;
  model.password = maker.password;
  // A ZIP-family archive starts as a bare PK end record and is opened read-write so it stays in
  // that family; a native archive starts empty and is created.
  WriteFile(path, maker.zipFamily ? std::string("PK\x05\x06", 4) + std::string(18, '\0') : std::string());
  {
    TArchiver a;
    a.FileName = path;
    a.Options.FlushBuffers = false;  // nothing here outlives the test
    a.OpenArchive(static_cast<std::uint16_t>(maker.zipFamily ? fmOpenReadWrite : fmCreate));
    a.Password = model.password;
    // Member count, contents, names and times all come from c, so the seed fixes the whole
    // archive.
    const int members = 2 + static_cast<int>(c.below(4));
    for (int i = 0; i < members; ++i) {
      Op op;
      op.kind = OpKind::Add;
      op.name = RandomName(c, model);
      op.bytes = RandomText(c, c.below(2000), c.below(2) != 0);
      op.attributes = 0x20;
      op.unixTime = RandomTime(c);
      const std::string fault = ApplyOp(a, model, op);
      if (!fault.empty()) ADD_FAILURE() << fault;
      // When c.below(2) is non-zero, the member also gets an entry comment, applied through
      // ApplyOp so the model records it too.
      if (c.below(2)) {
        op.kind = OpKind::EntryComment;
        op.index = i;
        op.comment = RandomComment(c);
        ApplyOp(a, model, op);
      }
    }
    model.comment = c.below(2) ? "made by us" : "";
    a.SetFileComment(model.comment);
  }
  std::string bytes = ReadFile(path);
  // Scrambling happens before the stub is added, and stubLength is kStub's full size, so the
  // archive proper starts right after the stub.
  if (maker.reorder || maker.gaps) bytes = Scramble(bytes, model, c, maker.reorder, maker.gaps);
  stubLength = maker.stub ? kStub.size() : 0;
  if (maker.stub) bytes = kStub + bytes;
  WriteFile(path, bytes);
  return model;
}

// The model of a ZIP file that peer_zips.py wrote, from its manifest.
Model ReadManifest(const std::string& path) {
  Model model;
  std::ifstream in(path);
  // A "C" line carries the hex archive comment; every other line is one member: hex name, hex
  // bytes, attributes, time, date and hex comment.
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string tag;
    f >> tag;
    if (tag == "C") {
      std::string hex;
      f >> hex;
      model.comment = Unhex(hex);
      continue;
    }
    ModelMember m;
    std::string name, bytes, comment;
    unsigned time = 0, date = 0;
    f >> name >> bytes >> m.attributes >> time >> date >> comment;
    m.name = Unhex(name);
    m.bytes = Unhex(bytes);
    m.comment = Unhex(comment);
    m.time = static_cast<std::uint16_t>(time);
    m.date = static_cast<std::uint16_t>(date);
    // A trailing "/" marks a folder; peerData records that another program wrote the member, and
    // the peer checks later depend on it.
    m.folder = !m.name.empty() && m.name.back() == '/';
    m.peerData = true;
    model.members.push_back(m);
  }
  return model;
}

std::string CheckFile(const std::string& path, const Model& model, std::size_t stubLength) {
  {
    TArchiver b;
    b.FileName = path;
    b.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
    if (std::string fault = CheckArchive(b, model); !fault.empty()) return fault;
  }
  if (stubLength == 0) return {};
  // Behind a stub: read from the archive's own start too, as a book appended to the reader is.
  TReadOnlyFileStream window(path, static_cast<std::int64_t>(stubLength), std::numeric_limits<std::int64_t>::max());
  TArchiver b;
  b.OpenArchive(window, false);
  if (std::string fault = CheckArchive(b, model); !fault.empty()) return "from the archive's own start, " + fault;
  return {};
}

class UpdateModel : public ::testing::TestWithParam<Maker> {};

TEST_P(UpdateModel, EveryCommitHoldsWhatTheModelSays) {
  const Maker& maker = GetParam();
  if (maker.peer && !HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  TempFolder dir;
  if (maker.peer) {
    std::string seeds;
    for (int seed = 0; seed < kSeeds; ++seed) seeds += " " + std::to_string(seed);
    int status = 0;
    // One script run writes every seed's ZIP file and manifest, named <peer>-<seed>.zip and
    // <peer>-<seed>.txt, into the temp folder.
    const std::string out =
        RunCommand("python3 '" + PeerScript() + "' make '" + dir.path() + "' " + maker.peer + seeds, status);
    ASSERT_EQ(status, 0) << out;
  }
  std::string checkList;
  std::vector<std::pair<std::string, std::vector<std::string>>> unzipChecks;
  for (int seed = 0; seed < kSeeds; ++seed) {
    // A fixed seed per row makes a failure repeat exactly; the steps so far are collected in done
    // for the failure message.
    Choices c(static_cast<std::uint32_t>(seed * 7919 + 17));
    const std::string path = dir.path("seed" + std::to_string(seed) + ".zip");
    std::size_t stubLength = 0;
    Model model;
    if (maker.peer) {
      const std::string base = dir.path(std::string(maker.peer) + "-" + std::to_string(seed));
      std::rename((base + ".zip").c_str(), path.c_str());
      model = ReadManifest(base + ".txt");
      model.password = maker.password;
      // For the sfx peer, the stub is everything before the first local header signature.
      if (std::string(maker.peer) == "sfx") stubLength = ReadFile(path).find("PK\x03\x04");
    } else {
      model = MakeOurs(maker, path, c, stubLength);
    }
    const std::string start = CheckFile(path, model, stubLength);
    ASSERT_EQ(start, "") << "seed " << seed << ", as made";
    std::string done;
    for (int step = 0; step < kSteps; ++step) {
      const Op op = RandomOp(c, model);
      done += "\n  " + op.describe();
      std::string fault;
      {
        TArchiver a;
        a.FileName = path;
        a.Options.FlushBuffers = false;
        a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
        a.Password = model.password;
        a.MemberFormat = maker.standard ? mfStandard : mfNative;
        fault = ApplyOp(a, model, op);
        a.CloseArchive();
      }
      if (fault.empty()) fault = CheckFile(path, model, stubLength);
      ASSERT_EQ(fault, "") << "seed " << seed << " after:" << done;
    }
    // Native archives stop here: the peers are not asked to read them.
    if (!maker.zipFamily) continue;
    // Check list lines: A names an archive, N a member that must be listed, and R a name together
    // with the bytes it must read back as.
    checkList += "A " + path + "\n";
    std::vector<std::string> peerNames;
    for (const ModelMember& m : model.members) {
      checkList += "N " + Hex(m.name) + "\n";
      // Folders, and members that are neither peer-written nor standard, are listed but not read
      // back.
      if ((m.peerData || m.standard) && !m.folder) {
        checkList += "R " + Hex(m.name) + " " + Hex(m.bytes) + "\n";
        peerNames.push_back(m.name);
      }
    }
    unzipChecks.emplace_back(path, peerNames);
  }
  if (!maker.zipFamily) return;
  // Peers list every member, and read every one they wrote that was never replaced, and every
  // standard member.
  if (HaveTool("python3")) {
    WriteFile(dir.path("check.txt"), checkList);
    int status = 0;
    const std::string out = RunCommand("python3 '" + PeerScript() + "' check '" + dir.path("check.txt") + "'", status);
    // Any output from the check mode counts as a failure, as does a non-zero status.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
  }
  if (HaveTool("unzip")) {
    for (const auto& [path, names] : unzipChecks) {
      if (names.empty()) continue;
      // -tqq tests the named members quietly; every name is single-quoted for the shell.
      std::string command = "unzip -tqq '" + path + "'";
      for (const std::string& n : names) command += " '" + n + "'";
      int status = 0;
      const std::string out = RunCommand(command, status);
      // 1: a warning only, as for the bytes of a program in front of the ZIP file.
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      EXPECT_TRUE(code == 0 || (code == 1 && maker.stub)) << path << ": " << out;
    }
  }
}

// Each Maker is one parameter row; rows with a peer kind need python3 and are skipped when it is
// missing.
INSTANTIATE_TEST_SUITE_P(
    Makers, UpdateModel,
    ::testing::Values(Maker{"native"}, Maker{"native with a password", false, "secret"},
                      Maker{"native behind a stub", false, "", true},
                      Maker{"native with a password behind a stub", false, "pw", true},
                      Maker{"native, directory out of order", false, "", false, true},
                      Maker{"native, gaps", false, "", false, false, true},
                      Maker{"zip family", true}, Maker{"zip family with a password", true, "pw"},
                      Maker{"zip family behind a stub", true, "", true},
                      Maker{"zip family, directory out of order and gaps", true, "", false, true, true},
                      Maker{"python deflated", true, "", false, false, false, "deflate"},
                      Maker{"python data descriptors", true, "", false, false, false, "descriptors"},
                      Maker{"python zip64", true, "", false, false, false, "zip64"},
                      Maker{"python long names and comments", true, "", false, false, false, "long"},
                      Maker{"python directory out of order", true, "", false, false, false, "reordered"},
                      Maker{"python gaps", true, "", false, false, false, "gaps"},
                      Maker{"python behind a program", true, "", true, false, false, "sfx"},
                      Maker{"zip family, standard adds", true, "", false, false, false, nullptr, true},
                      Maker{"native, standard adds", false, "", false, false, false, nullptr, true},
                      Maker{"python deflated, standard adds", true, "", false, false, false, "deflate", true},
                      Maker{"python zip64, standard adds", true, "", false, false, false, "zip64", true},
                      Maker{"python behind a program, standard adds", true, "", true, false, false, "sfx", true}));

}  // namespace
}  // namespace brenquil::test
