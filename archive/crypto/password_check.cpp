/*
 * Builds and checks password-check records. The CRC is taken over the random bytes before they are
 * enciphered, so deciphering with the same password and algorithm restores bytes with that CRC.
 */
#include "archive/crypto/password_check.h"

#include "archive/archive_error.h"
#include "archive/crc32.h"
#include "archive/crypto/buffer_cipher.h"
#include "archive/crypto/random_bytes.h"

namespace brenquil {

PasswordCheck MakePasswordCheck(int algorithm, std::string_view password) {
  PasswordCheck check;
  RandomBytes(check.checkBytes.data(), check.checkBytes.size());
  check.checkCrc = Crc32(check.checkBytes.data(), check.checkBytes.size());
  if (!EncipherBuffer(algorithm, check.checkBytes.data(), check.checkBytes.size(), password))
    throw EArchiveError("cannot set up the cipher for the password check");
  return check;
}

bool PasswordMatches(const PasswordCheck& check, int algorithm, std::string_view password) {
  // Works on a copy, so the stored check bytes stay enciphered.
  auto bytes = check.checkBytes;
  if (!DecipherBuffer(algorithm, bytes.data(), bytes.size(), password)) return false;
  return Crc32(bytes.data(), bytes.size()) == check.checkCrc;
}

}  // namespace brenquil
