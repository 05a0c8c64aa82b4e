// The buffer cipher against the library's AES on the same bytes, in one run.
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <benchmark/benchmark.h>

#include <vector>

#include "archive/crypto/block_cipher.h"
#include "archive/crypto/buffer_cipher.h"
#include "archive/crypto/digest.h"
#include "ratio_reporter.h"

namespace {

using namespace brenquil;

constexpr std::size_t kBlock = 512 * 1024;  // one member block at the default mode

// Deterministic bytes. Their values do not change the cipher's speed.
std::vector<std::uint8_t> Data(std::size_t n) {
  std::vector<std::uint8_t> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  return d;
}

void BM_EncipherBuffer(benchmark::State& state) {
  auto data = Data(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Enciphers in place, so each iteration works on the previous one's output.
    EncipherBuffer(caRijndael_128, data.data(), data.size(), "password");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
// The 32-byte argument measures per-call cost at name size, printed per call in main.
BENCHMARK(BM_EncipherBuffer)->Arg(kBlock)->Arg(32);

void BM_DecipherBuffer(benchmark::State& state) {
  auto data = Data(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    DecipherBuffer(caRijndael_128, data.data(), data.size(), "password");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecipherBuffer)->Arg(kBlock);

// Our chaining with one block at a time in both directions: what the pipelined decipher beats.
void BM_DecipherOneBlockAtATime(benchmark::State& state) {
  auto data = Data(kBlock);
  const auto key = RipeMD128("password");
  CryptoPP::AES::Decryption aes(key.data(), key.size());
  for (auto _ : state) {
    std::uint8_t f[16];
    // The feedback starts as all 0xFF bytes. After each block it is XORed with that block's
    // ciphertext, so it accumulates every earlier cipher block.
    std::fill(f, f + 16, 0xFF);
    for (std::size_t pos = 0; pos + 16 <= data.size(); pos += 16) {
      std::uint8_t c[16];
      // The ciphertext is copied first because the block is decrypted in place and the feedback
      // needs it afterwards.
      std::copy(data.data() + pos, data.data() + pos + 16, c);
      aes.ProcessAndXorBlock(c, f, data.data() + pos);
      for (int i = 0; i < 16; ++i) f[i] ^= c[i];
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecipherOneBlockAtATime);

// Raw AES-128, one block after another with each input depending on the previous output —
// the same serial work any feedback mode has to do on the encipher side.
void BM_RawAesChained(benchmark::State& state) {
  auto data = Data(kBlock);
  const auto key = RipeMD128("password");
  CryptoPP::AES::Encryption aes(key.data(), key.size());
  for (auto _ : state) {
    const std::uint8_t* prev = nullptr;
    for (std::size_t pos = 0; pos + 16 <= data.size(); pos += 16) {
      std::uint8_t* p = data.data() + pos;
      // BT_XorInput XORs the previous output into the block before encrypting it, so each call
      // waits for the one before. The first block has nothing to chain to.
      if (prev) aes.AdvancedProcessBlocks(p, prev, p, 16, CryptoPP::BlockTransformation::BT_XorInput);
      else aes.ProcessBlock(p);
      prev = p;
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_RawAesChained);

// The library's own CBC encryption: the same serial chain of AES calls, at the library's best.
void BM_LibraryAesCbc(benchmark::State& state) {
  auto data = Data(kBlock);
  const auto key = RipeMD128("password");
  std::uint8_t iv[16];
  // An all-0xFF IV, as the decipher side starts its feedback.
  std::fill(iv, iv + 16, 0xFF);
  CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cbc(key.data(), key.size(), iv);
  for (auto _ : state) {
    cbc.ProcessData(data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LibraryAesCbc);

// Raw AES-128 decryption of independent blocks through the library's multi-block path.
void BM_RawAesDecryptBlocks(benchmark::State& state) {
  auto data = Data(kBlock);
  const auto key = RipeMD128("password");
  CryptoPP::AES::Decryption aes(key.data(), key.size());
  for (auto _ : state) {
    // No XOR blocks and no flags: every block is decrypted on its own, which lets the library
    // process several at once.
    aes.AdvancedProcessBlocks(data.data(), nullptr, data.data(), data.size(), 0);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_RawAesDecryptBlocks);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  brenquil::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (throughput of the figure / throughput of its baseline, same run):\n");
  // The names carry the Arg value: 524288 is kBlock.
  reporter.PrintRatio("EncipherBuffer 512 KiB vs raw AES-128 chained", "BM_EncipherBuffer/524288", "BM_RawAesChained", 0.9);
  reporter.PrintRatio("EncipherBuffer 512 KiB vs the library's AES-128 CBC", "BM_EncipherBuffer/524288",
                      "BM_LibraryAesCbc", 0.9);
  reporter.PrintRatio("DecipherBuffer 512 KiB vs raw AES-128 multi-block decrypt", "BM_DecipherBuffer/524288",
                      "BM_RawAesDecryptBlocks");
  reporter.PrintRatio("DecipherBuffer 512 KiB vs one block at a time", "BM_DecipherBuffer/524288",
                      "BM_DecipherOneBlockAtATime");
  // Converts seconds per call to microseconds for the 32-byte case.
  reporter.PrintSeconds("EncipherBuffer of a 32-byte name, per call", "BM_EncipherBuffer/32", 1e6, "us");
  brenquil::bench::RatioReporter::PrintMachine();
  benchmark::Shutdown();
  return 0;
}
