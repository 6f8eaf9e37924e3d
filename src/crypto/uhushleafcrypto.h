#pragma once
// Hushleaf's cryptography: the armored, password-encrypted text that notebooks and messages are
// stored in, and the random source. Everything here is our own code; no crypto library is linked.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for every failure that a password or stored data can cause (wrong password, damaged or
// foreign data, a failing random device). Carries only its message.
class EHushleafCrypto : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The file variant ("-----BEGIN ENCRYPTED FILE-----"), used for notebook files.
std::string EncryptArmoredFile(const std::string &plaintext, const std::string &password);
// The message variant ("-----BEGIN ENCRYPTED MESSAGE-----"), used by the text encryption window.
std::string EncryptArmoredMessage(const std::string &plaintext, const std::string &password);
// Opens either variant; raises EHushleafCrypto on a wrong password or damaged data.
std::string DecryptArmored(const std::string &armored, const std::string &password);

// Count bytes from the system's random device; raises EHushleafCrypto when it cannot be read.
std::vector<uint8_t> RandomBytes(std::size_t count);
