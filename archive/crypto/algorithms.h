#pragma once

#include <cstdint>

namespace brenquil {

// Cipher choice recorded in every encrypted member; the numbers are stored in archives.
enum TArcCryptoAlgorithm : std::uint8_t {
  caRijndael_128 = 0,
  caRijndael_256 = 1,
  caDES_Single = 2,
  caDES_Triple = 3,
  caBlowfish = 4,
  caTwofish_128 = 5,
  caTwofish_256 = 6,
  caSquare = 7,
};

inline constexpr int kCryptoAlgorithmCount = 8;

// Chaining modes a cipher knows; archives only ever use cmCTS.
enum TCipherMode : std::uint8_t { cmCTS, cmCBC, cmCFB, cmOFB, cmECB, cmCTSMAC, cmCBCMAC, cmCFBMAC };

}  // namespace brenquil
