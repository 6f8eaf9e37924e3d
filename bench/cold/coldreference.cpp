// The reference of the cold benchmarks: a whole program that does what `hushleaf-cli verify` does
// to one notebook with well-known libraries (OpenSSL for Base64, PBKDF2 and AES-256-GCM, pugixml
// for the XML), written plainly as anyone would. It reads the password's line from the descriptor
// named by its first argument and the notebook named by its second; exit status 0 when the
// notebook opens and parses. The same steps as the reference of notebook_load_50mb, in a process of
// its own. Built for the benchmarks only.
#include <openssl/evp.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadPasswordLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

int Fail(const char *what) {
  std::fprintf(stderr, "coldreference: %s\n", what);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return Fail("usage: coldreference PASSWORD_FD NOTEBOOK");
  const std::string password = ReadPasswordLine(std::atoi(argv[1]));
  std::string body;
  {
    std::string armored;
    if (FILE *in = std::fopen(argv[2], "rb")) {
      std::fseek(in, 0, SEEK_END);
      armored.resize(static_cast<std::size_t>(std::ftell(in)));
      std::rewind(in);
      armored.resize(std::fread(armored.data(), 1, armored.size(), in));
      std::fclose(in);
    }
    const std::size_t begin = armored.find("-----BEGIN-----");
    const std::size_t end = armored.find("-----END ENCRYPTED MESSAGE-----");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
      return Fail("no armor");
    body.reserve(end - begin);
    for (std::size_t i = begin + 15; i < end; ++i)
      if (armored[i] != '\n' && armored[i] != '\r')
        body += armored[i];
  }
  std::vector<unsigned char> payload(body.size() / 4 * 3);
  const int decoded =
      EVP_DecodeBlock(payload.data(), reinterpret_cast<const unsigned char *>(body.data()),
                      static_cast<int>(body.size()));
  if (decoded < 45)
    return Fail("bad Base64");
  std::size_t size = static_cast<std::size_t>(decoded);
  size -= body.size() > 1 && body[body.size() - 1] == '=' ? 1 : 0;
  size -= body.size() > 2 && body[body.size() - 2] == '=' ? 1 : 0;
  body = std::string();

  unsigned char key[32];
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), payload.data() + 1, 16,
                    100000, EVP_sha256(), 32, key);
  const std::size_t n = size - 45;
  std::string plain(n, '\0');
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, payload.data() + 17);
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len, payload.data() + 29,
                    static_cast<int>(n));
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, payload.data() + 29 + n);
  const int ok = EVP_DecryptFinal_ex(ctx, nullptr, &len);
  EVP_CIPHER_CTX_free(ctx);
  if (ok <= 0)
    return Fail("wrong password or damaged data");
  payload = std::vector<unsigned char>();

  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(plain.data(), plain.size()))
    return Fail("not XML");
  std::printf("%s: ok\n", argv[2]);
  return 0;
}
