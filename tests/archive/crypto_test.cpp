/*
 * Checks the archive's cryptography and prompt helpers against published vectors and against
 * compositions written out with Crypto++ directly. Covered are block ciphers from MakeBlockCipher,
 * the RIPEMD digests, the password-to-key rule, the buffer cipher's chaining, password checks,
 * random draws, CRC-32, and the default password and failure prompts. The prompts go through the
 * hook set by SetArchiveDialogs. That hook is set rather than scoped, so the prompt tests put
 * nullptr back when they finish.
 */
#include <cryptopp/aes.h>
#include <cryptopp/des.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "archive/crc32.h"
#include "archive/crypto/block_cipher.h"
#include "archive/crypto/buffer_cipher.h"
#include "archive/crypto/digest.h"
#include "archive/crypto/password_check.h"
#include "archive/crypto/random_bytes.h"
#include "archive/dialog_hooks.h"
#include "tests/support_hex.h"

namespace brenquil {
namespace {

using test::FromHex;
using test::ToHex;

// One known-answer row: hex strings decoded by FromHex, with the plain and cipher strings each one
// block of the algorithm.
struct BlockVector {
  TArcCryptoAlgorithm algorithm;
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS-197 appendix C, the DES worked example, Schneier's Blowfish and Twofish tables.
const BlockVector kBlockVectors[] = {
    {caRijndael_128, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {caRijndael_256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {caDES_Single, "133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {caBlowfish, "0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {caBlowfish, "ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {caTwofish_128, "00000000000000000000000000000000", "00000000000000000000000000000000",
     "9f589f5cf6122c32b6bfec2f2ae8c35a"},
    {caTwofish_256, "0000000000000000000000000000000000000000000000000000000000000000",
     "00000000000000000000000000000000", "57ff739d4dc92c1bd7fc01700cc8216f"},
};

// Each vector is encrypted in place with encryptBlock and then decrypted with decryptBlocks and a
// count of 1. This checks the single-block and the multi-block entry points against the same row.
TEST(BlockCipher, PublishedVectors) {
  for (const auto& v : kBlockVectors) {
    SCOPED_TRACE(v.cipher);
    const auto cipher = MakeBlockCipher(v.algorithm, FromHex(v.key));
    auto block = FromHex(v.plain);
    cipher->encryptBlock(block.data(), block.data());
    EXPECT_EQ(ToHex(block), v.cipher);
    cipher->decryptBlocks(block.data(), block.data(), 1);
    EXPECT_EQ(ToHex(block), v.plain);
  }
}

// The empty input is included, so the digest of zero bytes is checked as well.
TEST(Digest, PublishedRipeMdVectors) {
  EXPECT_EQ(ToHex(RipeMD128("")), "cdf26213a150dc3ecb610f18f6b38b46");
  EXPECT_EQ(ToHex(RipeMD128("abc")), "c14a12199c66e4ba84636b0f69144c77");
  EXPECT_EQ(ToHex(RipeMD128("message digest")), "9e327b3d6e523062afc1132d7df9d1b8");
  EXPECT_EQ(ToHex(RipeMD256("")), "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d");
  EXPECT_EQ(ToHex(RipeMD256("abc")), "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65");
}

// The triple-DES block is 24 bytes, three DES blocks. The expected result encrypts each 8-byte
// part with key bytes 0–7, swaps, decrypts with bytes 8–15, swaps again, and encrypts with bytes
// 16–23.
TEST(BlockCipher, TripleDesSwapsTheMiddleWordsBetweenPasses) {
  const auto key = FromHex("0123456789abcdef23456789abcdef01456789abcdef0123");
  const auto cipher = MakeBlockCipher(caDES_Triple, key);
  std::vector<std::uint8_t> b(24);
  for (int i = 0; i < 24; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const auto plain = b;

  // The composition written out with plain DES.
  CryptoPP::DES::Encryption e1(key.data(), 8), e3(key.data() + 16, 8);
  CryptoPP::DES::Decryption d2(key.data() + 8, 8);
  auto expected = plain;
  // The swap exchanges bytes 4–7 with bytes 8–11: the second half of the first DES block and the
  // first half of the second.
  auto swap = [](std::vector<std::uint8_t>& x) { std::swap_ranges(x.begin() + 4, x.begin() + 8, x.begin() + 8); };
  for (int i = 0; i < 3; ++i) e1.ProcessBlock(expected.data() + 8 * i);
  swap(expected);
  for (int i = 0; i < 3; ++i) d2.ProcessBlock(expected.data() + 8 * i);
  swap(expected);
  for (int i = 0; i < 3; ++i) e3.ProcessBlock(expected.data() + 8 * i);

  cipher->encryptBlock(b.data(), b.data());
  EXPECT_EQ(ToHex(b), ToHex(expected));
  cipher->decryptBlock(b.data(), b.data());
  EXPECT_EQ(ToHex(b), ToHex(plain));
}

// Rijndael-128 takes RIPEMD-128 whole and Rijndael-256 takes RIPEMD-256 whole. Single DES takes
// the first 8 digest bytes (16 hex digits). Triple DES takes the 16-byte digest padded with 8 zero
// bytes to 24. Blowfish and Square are checked by length only.
TEST(BufferCipher, KeyIsTheDigestCutToTheCipher) {
  EXPECT_EQ(ToHex(CipherKeyFromPassword(caRijndael_128, "abc")), ToHex(RipeMD128("abc")));
  EXPECT_EQ(ToHex(CipherKeyFromPassword(caRijndael_256, "abc")), ToHex(RipeMD256("abc")));
  EXPECT_EQ(ToHex(CipherKeyFromPassword(caDES_Single, "abc")), ToHex(RipeMD128("abc")).substr(0, 16));
  EXPECT_EQ(ToHex(CipherKeyFromPassword(caDES_Triple, "abc")), ToHex(RipeMD128("abc")) + std::string(16, '0'));
  EXPECT_EQ(CipherKeyFromPassword(caBlowfish, "abc").size(), 32u);
  EXPECT_EQ(CipherKeyFromPassword(caSquare, "abc").size(), 16u);
}

// cmCTS written out with the library's AES, independent of our chaining code.
class CtsAes : public ::testing::Test {
 protected:
  // A single AES-128 encryption under RIPEMD-128 of "pw", the key CipherKeyFromPassword gives
  // caRijndael_128. It reproduces what EncipherBuffer should compute, block by block.
  std::vector<std::uint8_t> E(std::vector<std::uint8_t> block) {
    const auto key = RipeMD128("pw");
    CryptoPP::AES::Encryption aes(key.data(), key.size());
    aes.ProcessBlock(block.data());
    return block;
  }
  static std::vector<std::uint8_t> Xor(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
    return a;
  }
  static std::vector<std::uint8_t> Plain(std::size_t n) {
    std::vector<std::uint8_t> p(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(3 * i + 11);
    return p;
  }
  static std::vector<std::uint8_t> Enciphered(std::vector<std::uint8_t> p) {
    EXPECT_TRUE(EncipherBuffer(caRijndael_128, p.data(), p.size(), "pw"));
    return p;
  }
  // Every test in this fixture assumes this all-0xFF starting vector. Because it is fixed, equal
  // plaintexts give equal cipher text, which is the test at the end of the fixture.
  const std::vector<std::uint8_t> iv = std::vector<std::uint8_t>(16, 0xFF);
};

TEST_F(CtsAes, OneBlockIsEOfPlainXorIv) {
  const auto p = Plain(16);
  EXPECT_EQ(ToHex(Enciphered(p)), ToHex(E(Xor(p, iv))));
}

// For 17 bytes, the first block is E(p[0..15] xor iv). The feedback is that cipher block xored
// with iv again, and the lone 17th byte is xored with the first byte of E(feedback).
TEST_F(CtsAes, SeventeenBytesChainTheTailThroughTheFeedback) {
  const auto p = Plain(17);
  const auto c1 = E(Xor({p.begin(), p.begin() + 16}, iv));
  const auto f = Xor(c1, iv);
  const auto c = Enciphered(p);
  EXPECT_EQ(ToHex(std::vector<std::uint8_t>(c.begin(), c.begin() + 16)), ToHex(c1));
  EXPECT_EQ(c[16], p[16] ^ E(f)[0]);
}

// Below 16 bytes there is no whole block, so the buffer is xored with the first n bytes of E(iv).
// substr(0, 2n) keeps n bytes of the hex text.
TEST_F(CtsAes, ShortBuffersAreXoredWithEOfIv) {
  const auto eiv = E(iv);
  for (std::size_t n = 1; n < 16; ++n) {
    const auto p = Plain(n);
    EXPECT_EQ(ToHex(Enciphered(p)), ToHex(Xor(p, eiv)).substr(0, 2 * n)) << n;
  }
}

TEST_F(CtsAes, EqualPlainBuffersGiveEqualCipherText) {
  EXPECT_EQ(Enciphered(Plain(40)), Enciphered(Plain(40)));
}

// The lengths sit on and around the 8-, 16-, 24- and 32-byte boundaries, plus two long buffers.
// Changed cipher text is only required from 8 bytes up.
TEST(BufferCipher, RoundTripsEveryAlgorithmAndLength) {
  const std::size_t lengths[] = {0, 1, 15, 16, 17, 23, 24, 25, 31, 32, 33, 1000, 9000};
  for (int alg = 0; alg < kCryptoAlgorithmCount; ++alg) {
    for (const std::size_t n : lengths) {
      SCOPED_TRACE(testing::Message() << "algorithm " << alg << " length " << n);
      std::vector<std::uint8_t> plain(n);
      for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + alg);
      auto buf = plain;
      ASSERT_TRUE(EncipherBuffer(alg, buf.data(), n, "secret"));
      if (n >= 8) {
        EXPECT_NE(buf, plain);
      }
      ASSERT_TRUE(DecipherBuffer(alg, buf.data(), n, "secret"));
      EXPECT_EQ(buf, plain);
    }
  }
}

// 8 and 255 name no algorithm. Both calls still report success and leave the bytes as they were.
TEST(BufferCipher, UnknownAlgorithmLeavesBytesAlone) {
  std::vector<std::uint8_t> buf{1, 2, 3, 4};
  EXPECT_TRUE(EncipherBuffer(8, buf.data(), buf.size(), "x"));
  EXPECT_TRUE(DecipherBuffer(255, buf.data(), buf.size(), "x"));
  EXPECT_EQ(buf, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// Known answers computed by an independent implementation of the same rules.
TEST(BufferCipher, SharedKnownAnswers) {
  // Each line that is not a comment holds, separated by whitespace, an algorithm number, a hex
  // password, hex plaintext and hex cipher text. The hex password lets it hold any bytes. The
  // final rows > 0 check fails a file that contains only comments.
  std::ifstream in(BRENQUIL_TEST_DATA "/archive/data/buffer-cipher.tsv");
  ASSERT_TRUE(in) << "missing vector file";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int alg = 0;
    std::string pw, plain, cipher;
    fields >> alg >> pw >> plain >> cipher;
    const auto pwBytes = FromHex(pw);
    const std::string password(pwBytes.begin(), pwBytes.end());
    auto buf = FromHex(plain);
    ASSERT_TRUE(EncipherBuffer(alg, buf.data(), buf.size(), password));
    EXPECT_EQ(ToHex(buf), cipher) << line;
    ASSERT_TRUE(DecipherBuffer(alg, buf.data(), buf.size(), password));
    EXPECT_EQ(ToHex(buf), plain) << line;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

// Each algorithm's check must reject both a different password and the empty one.
TEST(PasswordCheck, AcceptsOnlyItsOwnPassword) {
  for (int alg = 0; alg < kCryptoAlgorithmCount; ++alg) {
    const PasswordCheck check = MakePasswordCheck(alg, "right");
    EXPECT_TRUE(PasswordMatches(check, alg, "right")) << alg;
    EXPECT_FALSE(PasswordMatches(check, alg, "wrong")) << alg;
    EXPECT_FALSE(PasswordMatches(check, alg, "")) << alg;
  }
}

// Passwords and check bytes are drawn from these: every value below the bound comes up, none
// at or above it, and two draws differ.
TEST(RandomBytes, EveryValueBelowTheBoundAndNoOther) {
  // Bounds 1 and 256 are the edges. Across 20000 draws, a seen-set of exactly bound values whose
  // largest is below bound means 0..bound-1 all appeared and nothing else did.
  for (const unsigned bound : {1u, 2u, 57u, 254u, 256u}) {
    std::vector<std::uint8_t> values(20000);
    RandomBelow(bound, values.data(), values.size());
    std::set<unsigned> seen(values.begin(), values.end());
    EXPECT_EQ(seen.size(), bound) << bound;
    EXPECT_LT(*seen.rbegin(), bound) << bound;
  }
  // Two separate 32-byte draws must not come out equal.
  std::array<std::uint8_t, 32> a{}, b{};
  RandomBytes(a.data(), a.size());
  RandomBytes(b.data(), b.size());
  EXPECT_NE(a, b);
}

// 0xCBF43926 is the standard CRC-32 check value for "123456789". The second argument continues an
// earlier CRC, so two pieces give the same result as the whole. Empty input gives 0.
TEST(Crc32, StandardCheckValueAndContinuation) {
  EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32Of("6789", Crc32Of("12345")), 0xCBF43926u);
  EXPECT_EQ(Crc32Of(""), 0u);
}

// Records the caption, the prompt and the text it is handed, then overwrites the text with typed
// and returns answer. Failure questions are always answered Ignore.
class ScriptedDialogs : public ArchiveDialogs {
 public:
  bool answer = true;
  std::string typed, caption, prompt, initial;
  bool inputPassword(const std::string& c, const std::string& p, std::string& text) override {
    caption = c;
    prompt = p;
    initial = text;
    text = typed;
    return answer;
  }
  FailureAnswer confirmFailure(const std::string&) override { return FailureAnswer::Ignore; }
};

// With no dialogs installed, the password prompt sets skip and leaves the password alone. The
// failure prompt answers Abort.
TEST(PasswordPrompt, WithoutDialogsGivesUp) {
  SetArchiveDialogs(nullptr);
  std::string pw = "old";
  bool skip = false;
  DefaultPasswordPrompt("a.txt", pw, skip);
  EXPECT_TRUE(skip);
  EXPECT_EQ(pw, "old");
  EXPECT_EQ(DefaultFailurePrompt("x"), FailureAnswer::Abort);
}

// The caption quotes the member name, and the current password is offered as the initial text.
TEST(PasswordPrompt, AsksWithTheMemberNameAndKeepsTheAnswer) {
  ScriptedDialogs dialogs;
  SetArchiveDialogs(&dialogs);
  dialogs.typed = "new";
  std::string pw = "old";
  bool skip = false;
  DefaultPasswordPrompt("a.txt", pw, skip);
  EXPECT_FALSE(skip);
  EXPECT_EQ(pw, "new");
  EXPECT_EQ(dialogs.caption, "Password for \"a.txt\"");
  EXPECT_EQ(dialogs.prompt, "Enter password: ");
  EXPECT_EQ(dialogs.initial, "old");

  // A cancelled answer must set skip.
  dialogs.answer = false;
  DefaultPasswordPrompt("a.txt", pw, skip);
  EXPECT_TRUE(skip);
  EXPECT_EQ(pw, "new");
  // The scripted dialogs are a local object, so the hook is cleared before they go out of scope
  // and no later test can reach them.
  SetArchiveDialogs(nullptr);
}

}  // namespace
}  // namespace brenquil
