// Our crypto beside OpenSSL's libcrypto in the same run: key derivation, AES-256-GCM of 1 MiB
// both ways, SHA-256 of 64 MiB and Base64 decoding of 64 MiB. Each figure is ours over OpenSSL's.

#include "core/crypto/ucryptointernal.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>

using namespace hushleaf::crypto;

namespace {

std::vector<uint8_t> Filler(std::size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t x = 0x9e3779b9;
  for (auto &b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return out;
}

const std::string Password = "correct horse battery staple";
const std::vector<uint8_t> Salt = Filler(16);

void BM_DeriveKey(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(DeriveKey(Password, Salt));
}

// The portable C++ (with the compiler's BMI2 build of the rounds where the CPU has BMI2).
void BM_DeriveKeyPortable(benchmark::State &state) {
  TCryptoPathScope portable(CpuFeatures().Bmi2 ? TCryptoPath::Portable : TCryptoPath::Baseline);
  for (auto _ : state)
    benchmark::DoNotOptimize(DeriveKey(Password, Salt));
}

// The portable C++ built for the x86-64 baseline, for information.
void BM_DeriveKeyBaseline(benchmark::State &state) {
  TCryptoPathScope baseline(TCryptoPath::Baseline);
  for (auto _ : state)
    benchmark::DoNotOptimize(DeriveKey(Password, Salt));
}

void BM_OpenSSL_PBKDF2(benchmark::State &state) {
  uint8_t key[32];
  for (auto _ : state) {
    if (!PKCS5_PBKDF2_HMAC(Password.data(), int(Password.size()), Salt.data(), int(Salt.size()),
                           DeriveKeyIterations, EVP_sha256(), sizeof key, key))
      throw std::runtime_error("PKCS5_PBKDF2_HMAC failed");
    benchmark::DoNotOptimize(key);
  }
}

TAES256Key BenchKey() {
  TAES256Key key;
  const auto bytes = Filler(32);
  std::memcpy(key.data(), bytes.data(), key.size());
  return key;
}
const std::vector<uint8_t> Iv(12, 0x42);

void BM_GcmEncrypt(benchmark::State &state) {
  const TAES256Key key = BenchKey();
  const auto plaintext = Filler(std::size_t(state.range(0)));
  TAESBlock tag;
  for (auto _ : state)
    benchmark::DoNotOptimize(AES256GCM_Encrypt(key, Iv, plaintext, tag));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSSL_GcmEncrypt(benchmark::State &state) {
  const TAES256Key key = BenchKey();
  const auto plaintext = Filler(std::size_t(state.range(0)));
  std::vector<uint8_t> ciphertext(plaintext.size() + 16);
  uint8_t tag[16];
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int n = 0, last = 0;
    if (!EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), Iv.data()) ||
        !EVP_EncryptUpdate(ctx, ciphertext.data(), &n, plaintext.data(), int(plaintext.size())) ||
        !EVP_EncryptFinal_ex(ctx, ciphertext.data() + n, &last) ||
        !EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag))
      throw std::runtime_error("EVP aes-256-gcm encryption failed");
    benchmark::DoNotOptimize(ciphertext.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_GcmDecrypt(benchmark::State &state) {
  const TAES256Key key = BenchKey();
  TAESBlock tag;
  const auto ciphertext = AES256GCM_Encrypt(key, Iv, Filler(std::size_t(state.range(0))), tag);
  std::vector<uint8_t> plaintext;
  for (auto _ : state) {
    if (!AES256GCM_Decrypt(key, Iv, ciphertext, tag, plaintext))
      throw std::runtime_error("tag mismatch");
    benchmark::DoNotOptimize(plaintext.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSSL_GcmDecrypt(benchmark::State &state) {
  const TAES256Key key = BenchKey();
  TAESBlock tag;
  const auto ciphertext = AES256GCM_Encrypt(key, Iv, Filler(std::size_t(state.range(0))), tag);
  std::vector<uint8_t> plaintext(ciphertext.size() + 16);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int n = 0, last = 0;
    if (!EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), Iv.data()) ||
        !EVP_DecryptUpdate(ctx, plaintext.data(), &n, ciphertext.data(), int(ciphertext.size())) ||
        !EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) ||
        EVP_DecryptFinal_ex(ctx, plaintext.data() + n, &last) <= 0)
      throw std::runtime_error("EVP aes-256-gcm decryption failed");
    benchmark::DoNotOptimize(plaintext.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Sha256(benchmark::State &state) {
  const auto data = Filler(std::size_t(state.range(0)));
  TSHA256Digest digest;
  for (auto _ : state) {
    SHA256_Hash(digest, data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSSL_Sha256(benchmark::State &state) {
  const auto data = Filler(std::size_t(state.range(0)));
  uint8_t digest[32];
  unsigned length = 0;
  for (auto _ : state) {
    if (!EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr))
      throw std::runtime_error("EVP_Digest failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Unbroken Base64 text of range(0) characters: EVP_DecodeBlock takes no line breaks.
std::string Base64Text(std::size_t characters) {
  return Base64Encode(Filler(characters / 4 * 3));
}

void BM_Base64Decode(benchmark::State &state) {
  const std::string text = Base64Text(std::size_t(state.range(0)));
  std::vector<uint8_t> out(Base64DecodedMaxLength(text.size()));
  for (auto _ : state)
    benchmark::DoNotOptimize(Base64DecodeTo(text.data(), text.size(), out.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSSL_Base64Decode(benchmark::State &state) {
  const std::string text = Base64Text(std::size_t(state.range(0)));
  std::vector<uint8_t> out(Base64DecodedMaxLength(text.size()));
  for (auto _ : state) {
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()),
                                  int(text.size()));
    if (n < 0)
      throw std::runtime_error("EVP_DecodeBlock failed");
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

constexpr int64_t MiB = 1 << 20;

} // namespace

BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveKeyPortable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveKeyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_PBKDF2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GcmEncrypt)->Arg(MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSSL_GcmEncrypt)->Arg(MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GcmDecrypt)->Arg(MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSSL_GcmDecrypt)->Arg(MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sha256)->Arg(64 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_Sha256)->Arg(64 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode)->Arg(64 * MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSL_Base64Decode)->Arg(64 * MiB)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return RunBenchmarks(
      argc, argv,
      {Ratio("derive_key", "BM_DeriveKey", "BM_OpenSSL_PBKDF2"),
       Ratio("derive_key_portable", "BM_DeriveKeyPortable", "BM_OpenSSL_PBKDF2"),
       Ratio("gcm_encrypt_1mib", "BM_GcmEncrypt/1048576", "BM_OpenSSL_GcmEncrypt/1048576"),
       Ratio("gcm_decrypt_1mib", "BM_GcmDecrypt/1048576", "BM_OpenSSL_GcmDecrypt/1048576"),
       Ratio("sha256_64mib", "BM_Sha256/67108864", "BM_OpenSSL_Sha256/67108864"),
       Ratio("base64_decode_64mib", "BM_Base64Decode/67108864",
             "BM_OpenSSL_Base64Decode/67108864")});
}
