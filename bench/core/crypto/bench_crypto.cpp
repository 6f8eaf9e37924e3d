// Our crypto beside OpenSSL's libcrypto in the same run: key derivation, AES-256-GCM of 1 MiB
// both ways, SHA-256 of 64 MiB and Base64 decoding of 64 MiB. Each figure is ours over OpenSSL's.

#include "core/crypto/ucryptopaths.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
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
constexpr std::size_t MiB = 1 << 20;

TBenchOp DeriveKeyOn(TCryptoPath path) {
  return {[path] {
            TCryptoPathScope scope(path);
            benchmark::DoNotOptimize(DeriveKey(Password, Salt));
          },
          {}};
}

TBenchOp DeriveKeyOurs() {
  return DeriveKeyOn(BestCryptoPath());
}

// The portable C++ (with the compiler's BMI2 build of the rounds where the CPU has BMI2).
TBenchOp DeriveKeyPortable() {
  return DeriveKeyOn(CpuFeatures().Bmi2 ? TCryptoPath::Portable : TCryptoPath::Baseline);
}

TBenchOp OpenSSLPbkdf2() {
  return {[] {
            uint8_t key[32];
            if (!PKCS5_PBKDF2_HMAC(Password.data(), int(Password.size()), Salt.data(),
                                   int(Salt.size()), DeriveKeyIterations, EVP_sha256(), sizeof key,
                                   key))
              throw std::runtime_error("PKCS5_PBKDF2_HMAC failed");
            benchmark::DoNotOptimize(key);
          },
          {}};
}

// The hardware's floor for key derivation: as many SHA-256 compressions as DeriveKey runs (two
// per iteration), each one's state the input of the next, with the fastest compression of this
// CPU (the best path's; SHA-NI where the CPU has it). The blocks are distinct and in L1.
TBenchOp CompressionChain() {
  constexpr std::size_t Blocks = 250, Passes = 2 * DeriveKeyIterations / Blocks;
  static_assert(Blocks * Passes == 2 * DeriveKeyIterations);
  auto data = std::make_shared<std::vector<uint8_t>>(Filler(64 * Blocks));
  return {[data] {
            TCryptoPathScope scope(BestCryptoPath());
            uint32_t state[8] = {};
            for (std::size_t i = 0; i < Passes; ++i)
              SHA256_Compress(state, data->data(), Blocks);
            benchmark::DoNotOptimize(state);
          },
          {}};
}

TAES256Key BenchKey() {
  TAES256Key key;
  const auto bytes = Filler(32);
  std::memcpy(key.data(), bytes.data(), key.size());
  return key;
}
const std::vector<uint8_t> Iv(12, 0x42);

// Ours through the public call, which returns a fresh vector; OpenSSL writes into a buffer made
// beforehand.
TBenchOp GcmEncryptOurs() {
  auto plaintext = std::make_shared<std::vector<uint8_t>>(Filler(MiB));
  return {[plaintext] {
            TAESBlock tag;
            benchmark::DoNotOptimize(AES256GCM_Encrypt(BenchKey(), Iv, *plaintext, tag));
          },
          {}};
}

// One EVP context for all calls, as a program that encrypts often would keep it.
struct TEvpContext {
  EVP_CIPHER_CTX *Ctx = EVP_CIPHER_CTX_new();
  ~TEvpContext() { EVP_CIPHER_CTX_free(Ctx); }
};

TBenchOp GcmEncryptOpenSSL() {
  auto plaintext = std::make_shared<std::vector<uint8_t>>(Filler(MiB));
  auto ciphertext = std::make_shared<std::vector<uint8_t>>(MiB + 16);
  auto evp = std::make_shared<TEvpContext>();
  return {[plaintext, ciphertext, evp] {
            const TAES256Key key = BenchKey();
            uint8_t tag[16];
            int n = 0, last = 0;
            if (!EVP_EncryptInit_ex(evp->Ctx, EVP_aes_256_gcm(), nullptr, key.data(), Iv.data()) ||
                !EVP_EncryptUpdate(evp->Ctx, ciphertext->data(), &n, plaintext->data(),
                                   int(plaintext->size())) ||
                !EVP_EncryptFinal_ex(evp->Ctx, ciphertext->data() + n, &last) ||
                !EVP_CIPHER_CTX_ctrl(evp->Ctx, EVP_CTRL_GCM_GET_TAG, 16, tag))
              throw std::runtime_error("EVP aes-256-gcm encryption failed");
            benchmark::DoNotOptimize(ciphertext->data());
          },
          {}};
}

struct TSealed {
  std::vector<uint8_t> Ciphertext, Plaintext;
  TAESBlock Tag;
};

std::shared_ptr<TSealed> Sealed() {
  auto s = std::make_shared<TSealed>();
  s->Ciphertext = AES256GCM_Encrypt(BenchKey(), Iv, Filler(MiB), s->Tag);
  s->Plaintext.resize(MiB + 16);
  return s;
}

TBenchOp GcmDecryptOurs() {
  auto s = Sealed();
  return {[s] {
            if (!AES256GCM_Decrypt(BenchKey(), Iv, s->Ciphertext, s->Tag, s->Plaintext))
              throw std::runtime_error("tag mismatch");
            benchmark::DoNotOptimize(s->Plaintext.data());
          },
          {}};
}

TBenchOp GcmDecryptOpenSSL() {
  auto s = Sealed();
  auto evp = std::make_shared<TEvpContext>();
  return {[s, evp] {
            const TAES256Key key = BenchKey();
            int n = 0, last = 0;
            if (!EVP_DecryptInit_ex(evp->Ctx, EVP_aes_256_gcm(), nullptr, key.data(), Iv.data()) ||
                !EVP_DecryptUpdate(evp->Ctx, s->Plaintext.data(), &n, s->Ciphertext.data(),
                                   int(s->Ciphertext.size())) ||
                !EVP_CIPHER_CTX_ctrl(evp->Ctx, EVP_CTRL_GCM_SET_TAG, 16, s->Tag.data()) ||
                EVP_DecryptFinal_ex(evp->Ctx, s->Plaintext.data() + n, &last) <= 0)
              throw std::runtime_error("EVP aes-256-gcm decryption failed");
            benchmark::DoNotOptimize(s->Plaintext.data());
          },
          {}};
}

TBenchOp Sha256Ours() {
  auto data = std::make_shared<std::vector<uint8_t>>(Filler(64 * MiB));
  return {[data] {
            TSHA256Digest digest;
            SHA256_Hash(digest, data->data(), data->size());
            benchmark::DoNotOptimize(digest);
          },
          {}};
}

TBenchOp Sha256OpenSSL() {
  auto data = std::make_shared<std::vector<uint8_t>>(Filler(64 * MiB));
  return {[data] {
            uint8_t digest[32];
            unsigned length = 0;
            if (!EVP_Digest(data->data(), data->size(), digest, &length, EVP_sha256(), nullptr))
              throw std::runtime_error("EVP_Digest failed");
            benchmark::DoNotOptimize(digest);
          },
          {}};
}

// Unbroken Base64 text of 64 MiB: EVP_DecodeBlock takes no line breaks.
struct TBase64Case {
  std::string Text = Base64Encode(Filler(64 * MiB / 4 * 3));
  std::vector<uint8_t> Out = std::vector<uint8_t>(Base64DecodedMaxLength(Text.size()));
};

TBenchOp Base64DecodeOurs() {
  auto c = std::make_shared<TBase64Case>();
  return {[c] {
            benchmark::DoNotOptimize(Base64DecodeTo(c->Text.data(), c->Text.size(), c->Out.data()));
          },
          {}};
}

TBenchOp Base64DecodeOpenSSL() {
  auto c = std::make_shared<TBase64Case>();
  return {[c] {
            const int n = EVP_DecodeBlock(c->Out.data(),
                                          reinterpret_cast<const unsigned char *>(c->Text.data()),
                                          int(c->Text.size()));
            if (n < 0)
              throw std::runtime_error("EVP_DecodeBlock failed");
            benchmark::DoNotOptimize(n);
          },
          {}};
}

// The portable C++ built for the x86-64 baseline, for information.
void BM_DeriveKeyBaseline(benchmark::State &state) {
  TCryptoPathScope baseline(TCryptoPath::Baseline);
  for (auto _ : state)
    benchmark::DoNotOptimize(DeriveKey(Password, Salt));
}
BENCHMARK(BM_DeriveKeyBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  AddRatio("derive_key", DeriveKeyOurs, OpenSSLPbkdf2);
  AddRatio("derive_key_floor", DeriveKeyOurs, CompressionChain);
  AddRatio("derive_key_portable", DeriveKeyPortable, OpenSSLPbkdf2);
  AddRatio("gcm_encrypt_1mib", GcmEncryptOurs, GcmEncryptOpenSSL, {.BytesPerOp = MiB});
  AddRatio("gcm_decrypt_1mib", GcmDecryptOurs, GcmDecryptOpenSSL, {.BytesPerOp = MiB});
  AddRatio("sha256_64mib", Sha256Ours, Sha256OpenSSL, {.BytesPerOp = 64 * MiB});
  AddRatio("base64_decode_64mib", Base64DecodeOurs, Base64DecodeOpenSSL, {.BytesPerOp = 64 * MiB});
  return RunBenchmarks(argc, argv);
}
