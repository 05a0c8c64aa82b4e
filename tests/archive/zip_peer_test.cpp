// Standard ZIP archives made at test time by the zip command and by Python's zipfile.
#include <gtest/gtest.h>

#include <cstdlib>

#include "archive/archiver.h"
#include "archive/dir_manager.h"
#include "archive/stream.h"
#include "tests/archive/scripted_dialogs.h"
#include "tests/archive/temp_folder.h"

namespace brenquil::test {
namespace {

struct Peer {
  const char* what;
  const char* tool;
  const char* command;  // run in the folder holding a.txt and b.bin; makes out.zip
  const char* password;
};

class ZipPeer : public ::testing::TestWithParam<Peer> {};

std::string BinaryContent() {
  std::string s;
  for (unsigned i = 0; i < 300000; ++i) s += static_cast<char>((i * i + i / 7) & 0xFF);
  return s;
}

TEST_P(ZipPeer, EveryMemberExtracts) {
  const Peer& peer = GetParam();
  if (!HaveTool(peer.tool)) GTEST_SKIP() << peer.tool << " is not installed";
  TempFolder dir;
  const std::string text = "text content\nline two\n";
  WriteFile(dir.path("a.txt"), text);
  WriteFile(dir.path("b.bin"), BinaryContent());
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && (" + peer.command + ") >/dev/null 2>&1").c_str()), 0);

  TArchiver a;
  a.FileName = dir.path("out.zip");
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  EXPECT_TRUE(a.DirManager()->IsZipFamily());
  a.Password = peer.password;
  for (int i = 0; i < a.Count(); ++i) {
    const std::string name = a.Item(i).Name;
    const std::string expected = name == "b.bin" ? BinaryContent() : text;
    std::string got;
    a.ExtractToString(name, got);
    EXPECT_EQ(got, expected) << peer.what << ": " << name;
  }
  EXPECT_GE(a.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ZipPeer,
    ::testing::Values(Peer{"stored", "zip", "zip -q -0 out.zip a.txt b.bin", ""},
                      Peer{"deflated", "zip", "zip -q -9 out.zip a.txt b.bin", ""},
                      Peer{"traditional encryption", "zip", "zip -q -P s3cret out.zip a.txt b.bin", "s3cret"},
                      Peer{"data descriptors", "zip", "zip -q -fd out.zip a.txt b.bin", ""},
                      Peer{"encrypted with data descriptors", "zip", "zip -q -fd -P pw out.zip a.txt b.bin", "pw"},
                      Peer{"streamed from stdin", "zip", "zip -q - - < a.txt > out.zip", ""},
                      Peer{"python zipfile, forced Zip64", "python3",
                           "python3 -c \"import zipfile\nwith zipfile.ZipFile('out.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                           "  z.writestr('a.txt', open('a.txt','rb').read())\n"
                           "  with z.open('b.bin', 'w', force_zip64=True) as f: f.write(open('b.bin','rb').read())\"",
                           ""}),
    [](const auto& row) {
      std::string n = row.param.what;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(ZipPeerPassword, WrongPasswordPromptsAndCancelSkips) {
  if (!HaveTool("zip")) GTEST_SKIP();
  TempFolder dir;
  WriteFile(dir.path("a.txt"), "secret text");
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && zip -q -P right out.zip a.txt").c_str()), 0);
  ScriptedDialogs dialogs;
  TArchiver a;
  a.FileName = dir.path("out.zip");
  a.OpenArchive(static_cast<std::uint16_t>(fmOpenRead));
  a.Password = "wrong";
  EXPECT_FALSE(a.IsFilePasswordValid("a.txt", "wrong"));
  EXPECT_TRUE(a.IsFilePasswordValid("a.txt", "right"));
  dialogs.passwords = {std::nullopt};
  std::string got;
  a.ExtractToString("a.txt", got);
  EXPECT_EQ(got, "");
  dialogs.passwords = {std::string("right")};
  a.ExtractToString("a.txt", got);
  EXPECT_EQ(got, "secret text");
}

}  // namespace
}  // namespace brenquil::test
