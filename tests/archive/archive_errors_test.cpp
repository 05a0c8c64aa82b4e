// The errors of the archive layer: one family with the texts callers rely on, and a failure to
// open that tells "no archive in these bytes" from "the bytes could not be reached".
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "archive/arc_exception.h"
#include "archive/archive_error.h"
#include "archive/archiver.h"
#include "archive/block_codec.h"
#include "archive/failure_reporter.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/failing_stream.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

template <class... E>
constexpr bool kAllInTheFamily = (std::is_base_of_v<EArchiveError, E> && ...);
static_assert(kAllInTheFamily<EArcException, EStreamError, EReadError, EWriteError, EFileError, EFOpenError,
                              EFCreateError, EFReadError, ENameTooLong, EUnsupportedAlgorithm, EZlibError,
                              EBZip2Error>);

// What escapes the operations is caught as one family, each error with its own text.
TEST(ArchiveErrors, OneFamilyWithTheirTexts) {
  TempFolder dir;
  const std::string missing = dir.path("missing.bbg");
  const struct {
    const char* what;
    std::function<void()> run;
    std::string message;
  } rows[] = {
      {"extracting from a closed component",
       [] {
         TArchiver a;
         std::string text;
         a.ExtractToString("m", text);
       },
       "Archive is not open - Native error: 00013"},
      {"a member that is not there",
       [] {
         TMemoryStream s(BuildArchive({{"a", "alpha"}}));
         TArchiver a;
         a.Name = "CKuFN";
         a.OpenArchive(s, false);
         std::string text;
         a.ExtractToString("[st].txt", text);
       },
       "CKuFN: File \"[st].txt\" not found - Native error: 00015"},
      {"no archive in the bytes",
       [] {
         TMemoryStream s(std::string(10, '\0'));
         TArchiver a;
         a.OpenArchive(s, false);
       },
       "Invalid archive file. - Native error: 00035"},
      {"a buffer longer than the member",
       [] {
         TMemoryStream s(BuildArchive({{"m", "abc"}}));
         TArchiver a;
         a.OpenArchive(s, false);
         char buffer[8];
         a.ExtractToBuffer("m", buffer, sizeof buffer);
       },
       "Stream read error"},
      {"an archive file that cannot be opened",
       [&] { TReadOnlyFileStream file(missing); },
       "Cannot open file \"" + missing + "\". No such file or directory"},
      {"a name longer than a directory keeps",
       [] {
         TMemoryStream s;
         TArchiver a;
         a.OpenArchive(s, true);
         a.AddFromString(std::string(300, 'n'), "x", 32);
       },
       "The member name \"" + std::string(300, 'n') + "\" is 300 bytes long; a member name may have at most 256 bytes"},
      {"writing with the PPM algorithm",
       [] {
         TMemoryStream s;
         TArchiver a;
         a.OpenArchive(s, true);
         a.SetCompressionAlgorithm(caPPM);
         a.SetCompressionMode(1);
         a.AddFromString("m", "content", 32);
       },
       "The PPM compression algorithm (caPPM) is not supported for writing"},
  };
  for (const auto& row : rows) {
    try {
      row.run();
      ADD_FAILURE() << row.what << ": nothing raised";
    } catch (const EArchiveError& e) {
      EXPECT_EQ(std::string(e.what()), row.message) << row.what;
    }
  }
}

// The end record's directory size, which the opening trusts to find the directory.
void SetDirectorySize(std::string& archive, std::uint32_t size) {
  const std::size_t at = archive.size() - 22 + 12;
  for (int i = 0; i < 4; ++i) archive[at + i] = static_cast<char>(size >> (8 * i));
}

// A Zip64 locator in front of the end record that points at no Zip64 end record.
std::string WithLostZip64Locator(const std::string& archive) {
  std::string locator;
  Put32(locator, 0x07064B50);
  Put32(locator, 0);
  Put64(locator, 0);
  Put32(locator, 1);
  return archive.substr(0, archive.size() - 22) + locator + archive.substr(archive.size() - 22);
}

// A reader keeps quiet about bytes that are no archive, and reports bytes it could not reach.
TEST(ArchiveErrors, NotAnArchiveIsToldFromAFailureToReadIt) {
  TempFolder dir;
  const std::string sound = BuildArchive({{"a", Content(300)}, {"b", "bee"}});
  std::string oversized = sound;
  SetDirectorySize(oversized, 0x7FFFFFFF);
  const auto openBytes = [](const std::string& bytes) {
    return [bytes] {
      TMemoryStream s(bytes);
      TArchiver a;
      a.OpenArchive(s, false);
    };
  };
  const std::string missing = dir.path("missing.bbg");
  const struct {
    const char* what;
    std::function<void()> run;
    bool notAnArchive;
    std::string message;  // says that the row raised what it means to
  } rows[] = {
      {"ten zero bytes", openBytes(std::string(10, '\0')), true, "Invalid archive file. - Native error: 00035"},
      {"a directory larger than the bytes before it", openBytes(oversized), true, "Stream read error"},
      {"a Zip64 locator that leads nowhere", openBytes(WithLostZip64Locator(sound)), true,
       "Cannot find Zip64 directory end record - Native error: 00040"},
      {"a file that is not there, by name",
       [&] {
         TArchiver a;
         a.FileName = missing;
         a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
       },
       false, "File \"" + missing + "\" not found - Native error: 00012"},
      {"a file that cannot be opened", [&] { TReadOnlyFileStream book(missing); }, false,
       "Cannot open file \"" + missing + "\". No such file or directory"},
      {"a device that fails a read", [] { throw EFReadError("/media/book.bbg", "Input/output error"); }, false,
       "Cannot read file \"/media/book.bbg\". Input/output error"},
      {"a member that is not there",
       [&] {
         TMemoryStream s(sound);
         TArchiver a;
         a.OpenArchive(s, false);
         std::string text;
         a.ExtractToString("[st].txt", text);
       },
       false, "File \"[st].txt\" not found - Native error: 00015"},
      {"memory running out", [] { throw std::bad_alloc(); }, false, std::bad_alloc().what()},
  };
  for (const auto& row : rows) {
    try {
      row.run();
      ADD_FAILURE() << row.what << ": nothing raised";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), row.message) << row.what;
      EXPECT_EQ(IsNotAnArchive(e), row.notAnArchive) << row.what;
    }
  }
}

// An archive with an update still pending when it is closed: the final commit happens there.
void OpenWithPendingAdd(TArchiver& a, TStream& s) {
  a.OpenArchive(s, false);
  a.BeginUpdate();
  a.AddFromString("new", Content(5000), 32);
}

// Close says when the final commit failed; CloseArchive keeps quiet. Both leave the component
// closed and the archive as it was before the update.
TEST(ArchiveClose, AFailedFinalCommitReachesTheCallerOfClose) {
  const std::string before = BuildArchive({{"a", Content(300)}, {"b", "bee"}}, {false, "comment"});
  for (const bool reporting : {true, false}) {
    FailingStream s(before);
    TArchiver a;
    OpenWithPendingAdd(a, s);
    s.failAt = 1;
    if (reporting) {
      EXPECT_THROW(a.Close(), EArchiveError);
    } else {
      EXPECT_NO_THROW(a.CloseArchive());
    }
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(s.DataString(), before) << (reporting ? "Close" : "CloseArchive");
  }
}

TEST(ArchiveClose, CommitsWhatIsPendingAndReleasesTheFile) {
  TempFolder dir;
  const std::string path = dir.path("a.bbg");
  {
    TArchiver a;
    a.FileName = path;
    a.OpenArchive(static_cast<std::uint16_t>(fmCreate));
    a.Close();  // nothing written: the empty archive
  }
  EXPECT_EQ(ReadFile(path).size(), 22u);
  TArchiver a;
  a.FileName = path;
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenReadWrite));
  a.BeginUpdate();
  a.AddFromString("m", "member", 32);
  a.Close();
  EXPECT_FALSE(a.Active());
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  std::string text;
  a.ExtractToString("m", text);
  EXPECT_EQ(text, "member");
}

// Records what reaches the program's reporter while it lives; `throws` makes it fail instead.
struct RecordingReporter : FailureReporter {
  explicit RecordingReporter(bool failing) : throws(failing) { SetFailureReporter(this); }
  ~RecordingReporter() override { SetFailureReporter(nullptr); }
  RecordingReporter(const RecordingReporter&) = delete;
  RecordingReporter& operator=(const RecordingReporter&) = delete;
  void reportFailure(const std::string& what, const std::exception* why) override {
    if (throws) throw std::runtime_error("the reporter failed");
    said.push_back(what + (why ? std::string(" | ") + why->what() : std::string()));
  }
  bool throws;
  std::vector<std::string> said;
};

// Nobody closed the archive and the destructor's commit failed: it cannot raise, so the failure
// goes to the reporter the program installed, or to stderr without one (or when the reporter
// itself fails). A destructor that closes cleanly says nothing anywhere.
TEST(ArchiveClose, TheDestructorReportsAFailedCommit) {
  enum class Reporter { None, Recording, Throwing };
  const struct {
    const char* name;
    Reporter reporter;
    int failAt;            // 0: the commit succeeds
    const char* reported;  // the start of what the reporter records
    const char* onStderr;  // the start of what stderr says
  } rows[] = {
      {"clean, no reporter", Reporter::None, 0, nullptr, nullptr},
      {"clean, reporter", Reporter::Recording, 0, nullptr, nullptr},
      {"failed, no reporter", Reporter::None, 1, nullptr, "Closing the archive failed: "},
      {"failed, reporter", Reporter::Recording, 1, "Closing the archive failed | ", nullptr},
      {"failed, reporter fails", Reporter::Throwing, 1, nullptr, "Closing the archive failed: "},
  };
  const std::string before = BuildArchive({{"a", "alpha"}});
  for (const auto& row : rows) {
    FailingStream s(before);
    std::optional<RecordingReporter> reporter;
    if (row.reporter != Reporter::None) reporter.emplace(row.reporter == Reporter::Throwing);
    testing::internal::CaptureStderr();
    {
      TArchiver a;
      OpenWithPendingAdd(a, s);
      s.failAt = row.failAt;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    if (!row.onStderr) {
      EXPECT_EQ(said, "") << row.name;
    } else {
      EXPECT_EQ(said.rfind(row.onStderr, 0), 0u) << row.name << ": " << said;
      EXPECT_GT(said.size(), std::string(row.onStderr).size() + 1) << row.name << ": the reason is missing";
      EXPECT_EQ(said.back(), '\n') << row.name;
    }
    if (reporter && !reporter->throws) {
      if (!row.reported) {
        EXPECT_TRUE(reporter->said.empty()) << row.name;
      } else {
        ASSERT_EQ(reporter->said.size(), 1u) << row.name;
        EXPECT_EQ(reporter->said[0].rfind(row.reported, 0), 0u) << row.name << ": " << reporter->said[0];
        EXPECT_GT(reporter->said[0].size(), std::string(row.reported).size()) << row.name;
      }
    }
    if (row.failAt != 0) {
      EXPECT_EQ(s.DataString(), before) << row.name;
    }
  }
  EXPECT_EQ(GetFailureReporter(), nullptr);
}

}  // namespace
}  // namespace brenquil::test
