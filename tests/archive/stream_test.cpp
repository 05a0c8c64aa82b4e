#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "archive/arc_exception.h"
#include "archive/name_codec.h"
#include "archive/read_file.h"
#include "archive/stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

static_assert(!std::is_base_of_v<EArcException, EStreamError> && !std::is_base_of_v<EStreamError, EArcException>);

// The same contract on every stream kind that can be written.
void CheckReadWriteSeekCut(TStream& s) {
  s.WriteString("0123456789");
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(s.Position(), 10);
  s.SetPosition(8);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 2u);  // a short read returns what there was
  s.SetPosition(8);
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
  s.SetSize(4);  // cut
  EXPECT_EQ(s.Size(), 4);
  EXPECT_LE(s.Position(), 4);
  s.Seek(0, SeekOrigin::End);
  s.WriteString("xy");
  s.SetPosition(0);
  s.ReadBuffer(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "0123xy");
  EXPECT_EQ(s.Seek(-2, SeekOrigin::Current), 4);
  s.WriteString("XYZ");  // overwrites the end and grows past it
  s.Seek(2, SeekOrigin::End);
  s.WriteString("!");  // a gap before it reads as zeros
  EXPECT_EQ(s.Size(), 10);
  char all[10];
  s.SetPosition(0);
  s.ReadBuffer(all, 10);
  EXPECT_EQ(std::string(all, 10), std::string("0123XYZ\0\0!", 10));
}

TEST(Streams, MemoryAndFileShareTheSemantics) {
  TMemoryStream memory;
  CheckReadWriteSeekCut(memory);
  TempFolder dir;
  TFileStream file(dir.path("f.bin"), fmCreate);
  CheckReadWriteSeekCut(file);
}

TEST(Streams, ReadOnlyFileReadsInPlaceAndRefusesChanges) {
  TempFolder dir;
  WriteFile(dir.path("r.bin"), "abcdef");
  TReadOnlyFileStream s(dir.path("r.bin"));
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(2);
  char buf[4];
  s.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  EXPECT_EQ(s.Write("x", 1), 0u);
  EXPECT_THROW(s.WriteBuffer("x", 1), EWriteError);
  EXPECT_THROW(s.SetSize(1), EStreamError);
  EXPECT_THROW(TReadOnlyFileStream(dir.path("missing")), EFOpenError);
  EXPECT_THROW(TFileStream(dir.path("no/such/dir/f"), fmCreate), EFCreateError);
}

// A device that fails a read is an error with the file's name and the system's reason, never
// a short read: EReadError must keep meaning that the data ended early.
TEST(Streams, FileReadFailuresNameTheFileAndTheReason) {
  TempFolder dir;
  const std::string folder = dir.path();
  TFileStream file(folder, fmOpenRead);  // a folder opens, but cannot be read
  char buf[4];
  try {
    file.Read(buf, sizeof buf);
    FAIL() << "a folder read as a file";
  } catch (const EFReadError& e) {
    EXPECT_EQ(e.FileName(), folder);
    EXPECT_EQ(e.Reason(), std::strerror(EISDIR));
    EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + folder + "\". " + std::strerror(EISDIR));
  }
  TReadOnlyFileStream view(folder);
  if (view.Size() > 0) {
    EXPECT_THROW(view.Read(buf, sizeof buf), EFReadError);
  }
}

// The one way to read a whole file: every byte, to the end, or an error that says why.
TEST(ReadFileBytes, ReadsEverythingOrSaysWhy) {
  TempFolder dir;
  std::string bytes = Content(200000, 3);  // several read chunks
  bytes[10] = '\0';
  bytes[11] = '\xFF';
  WriteFile(dir.path("f.bin"), bytes);
  EXPECT_EQ(ReadFileBytes(dir.path("f.bin")), bytes);
  WriteFile(dir.path("empty"), "");
  EXPECT_EQ(ReadFileBytes(dir.path("empty")), "");
  // The system says 0 bytes, the file holds more.
  EXPECT_EQ(ReadFileBytes("/proc/self/status").rfind("Name:", 0), 0u);

  const struct {
    std::string path;
    int error;
    const char* verb;
  } failures[] = {
      {dir.path("missing"), ENOENT, "open"},
      {dir.path("f.bin/below"), ENOTDIR, "open"},
      {dir.path(), EISDIR, "read"},
  };
  for (const auto& f : failures) {
    try {
      ReadFileBytes(f.path);
      ADD_FAILURE() << f.path << " was read";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Cannot ") + f.verb + " file \"" + f.path + "\". " + std::strerror(f.error));
      EXPECT_EQ(e.FileName(), f.path);
      EXPECT_EQ(std::string(f.verb) == "open", dynamic_cast<const EFOpenError*>(&e) != nullptr) << f.path;
    }
  }
}

TEST(ArcException, MessagesAndCodes) {
  const struct {
    int native;
    std::initializer_list<std::string> args;
    const char* name;
    const char* message;
    int code;
  } rows[] = {
      {15, {"[st].txt"}, "CKuFN", "CKuFN: File \"[st].txt\" not found - Native error: 00015", 6},
      {11, {}, "", "File \"%s\" not found - Native error: 00011", 6},
      {34, {"10", "4"}, "", "Invalid compressed size, rfs.size = 10, count = 4 - Native error: 00034", 17},
      {55, {}, "X", "X: Deflate64 compression method is not supported - Native error: 00055", 32},
      {56, {}, "", "MakeSFX error - Native error: 00056", 33},
      {99, {}, "", "Unknown error - Native error: 00099", 0},
      {13, {}, "", "Archive is not open - Native error: 00013", 7},
  };
  for (const auto& row : rows) {
    const EArcException e = MakeArcException(row.name, row.native, row.args);
    EXPECT_STREQ(e.what(), row.message);
    EXPECT_EQ(e.ErrorCode(), row.code);
    EXPECT_EQ(e.NativeError(), row.native);
  }
}

TEST(NameCodec, CodePagesAndTheNameKey) {
  const std::string gb = "\xD6\xD0\xCE\xC4.txt";  // two GBK characters
  EXPECT_EQ(ConvertCodePage(gb, 936, 936), gb);
  EXPECT_EQ(ConvertCodePage("caf\xE9", 1252, 437), "caf\x82");
  EXPECT_EQ(ConvertCodePage("caf\x82", 437, 1252), "caf\xE9");
  EXPECT_EQ(ConvertCodePage("\x81", 936, 437), std::nullopt);  // a lead byte with nothing after it
  EXPECT_EQ(ConvertCodePage("x", 936, 99999), std::nullopt);   // no such code page
  EXPECT_EQ(AnsiToFileSystem("\x81"), "\x81");  // a name that cannot be converted still names its member
  EXPECT_EQ(NameKey().size(), 9u);
  std::string name = gb;
  EncipherName(name);
  EXPECT_NE(name, gb);
  DecipherName(name);
  EXPECT_EQ(name, gb);
}

}  // namespace
}  // namespace brenquil::test
