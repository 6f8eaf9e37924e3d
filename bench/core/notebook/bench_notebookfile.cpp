// Loading and saving the large notebook, each beside a reference pipeline of well-known libraries
// (OpenSSL for PBKDF2, Base64 and AES-256-GCM; pugixml for the XML) on the same data, the peak
// memory of a load as a multiple of the file size, and a merge of two versions beside a load. Load
// and save run once more with every freed block wiped, as in the program (the wiping allocator
// front is linked, switched on only there).
#include "core/crypto/usecret.h"
#include "core/notebook/notebookgen.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookmerge.h"
#include "core/notebook/unotebookxml.h"
#include "core/security/usecurity.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Folder;
std::string NotebookFile, XmlText;

std::string ReadFile(const std::string &name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot read " + name);
  std::string data(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  if (pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
    throw std::runtime_error("short read " + name);
  close(fd);
  return data;
}

void WriteAndSync(const std::string &name, const std::string &data) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) ||
      fsync(fd) != 0)
    throw std::runtime_error("cannot write " + name);
  close(fd);
}

void DeriveKey(const std::string &password, const unsigned char *salt, unsigned char *key) {
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, 16, 100000,
                    EVP_sha256(), 32, key);
}

// The reference load: armor, Base64, PBKDF2 and GCM by OpenSSL, then a pugixml document.
void ReferenceLoad(const std::string &fileName, pugi::xml_document &doc) {
  std::string body;
  {
    const std::string armored = ReadFile(fileName);
    const std::size_t b = armored.find("-----BEGIN-----") + 15;
    const std::size_t e = armored.find("-----END ENCRYPTED MESSAGE-----");
    body.reserve(e - b);
    for (std::size_t i = b; i < e; ++i)
      if (armored[i] != '\n')
        body += armored[i];
  }
  std::vector<unsigned char> payload(body.size() / 4 * 3);
  const int decoded =
      EVP_DecodeBlock(payload.data(), reinterpret_cast<const unsigned char *>(body.data()),
                      static_cast<int>(body.size()));
  std::size_t size = static_cast<std::size_t>(decoded);
  size -= body.size() > 1 && body[body.size() - 1] == '=' ? 1 : 0;
  size -= body.size() > 2 && body[body.size() - 2] == '=' ? 1 : 0;
  body = std::string();
  unsigned char key[32];
  DeriveKey(kBenchPassword, payload.data() + 1, key);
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
    throw std::runtime_error("reference: tag mismatch");
  payload = std::vector<unsigned char>();
  if (!doc.load_buffer_inplace(plain.data(), plain.size()))
    throw std::runtime_error("reference: not XML");
  benchmark::DoNotOptimize(plain);
}

// The reference save: PBKDF2, GCM and Base64 by OpenSSL, the same armor, written and flushed.
void ReferenceSave(const std::string &fileName, const std::string &xml) {
  std::vector<unsigned char> payload(xml.size() + 45);
  payload[0] = 1;
  RAND_bytes(payload.data() + 1, 28);
  unsigned char key[32];
  DeriveKey(kBenchPassword, payload.data() + 1, key);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, payload.data() + 17);
  EVP_EncryptUpdate(ctx, payload.data() + 29, &len,
                    reinterpret_cast<const unsigned char *>(xml.data()),
                    static_cast<int>(xml.size()));
  EVP_EncryptFinal_ex(ctx, nullptr, &len);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, payload.data() + 29 + xml.size());
  EVP_CIPHER_CTX_free(ctx);
  std::string base64(4 * ((payload.size() + 2) / 3) + 1, '\0');
  base64.resize(
      static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()),
                                               payload.data(), static_cast<int>(payload.size()))));
  std::string armored =
      "-----BEGIN ENCRYPTED FILE-----\nVersion: Hushleaf 1.2.0\n\n-----BEGIN-----\n";
  armored.reserve(armored.size() + base64.size() + base64.size() / 64 + 40);
  for (std::size_t i = 0; i < base64.size(); i += 64) {
    if (i)
      armored += '\n';
    armored.append(base64, i, 64);
  }
  armored += "\n-----END ENCRYPTED MESSAGE-----";
  WriteAndSync(fileName, armored);
}

TBenchOp LoadOurs() {
  return {[] {
            TDataModel model;
            LoadNotebookFile(model, NotebookFile, TSecret(kBenchPassword));
            benchmark::DoNotOptimize(model.Root());
          },
          {}};
}

TBenchOp LoadReference() {
  return {[] {
            pugi::xml_document doc;
            ReferenceLoad(NotebookFile, doc);
            benchmark::DoNotOptimize(doc.first_child());
          },
          {}};
}

TBenchOp SaveOurs() {
  auto model = std::make_shared<TDataModel>();
  GenerateLargeNotebook(*model);
  auto password = std::make_shared<const TSecret>(kBenchPassword);
  return {[model, password] { SaveNotebookFile(*model, Folder + "/ours.hushleaf", *password); },
          {}};
}

// The same with every freed block wiped, as HardenProcess sets it up in the program.
TBenchOp Wiping(TBenchOp op) {
  return {[run = std::move(op.Run)] {
            SetWipeFreedMemory(true);
            run();
            SetWipeFreedMemory(false);
          },
          std::move(op.Reset)};
}

TBenchOp LoadOursWiping() {
  return Wiping(LoadOurs());
}

TBenchOp SaveOursWiping() {
  return Wiping(SaveOurs());
}

TBenchOp SaveReference() {
  return {[] { ReferenceSave(Folder + "/reference.hushleaf", XmlText); }, {}};
}

// One side of a merge: every step-th entry from offset on (in tree order, so spread over the tree)
// gets a new first line (ours) or a new last line (theirs); with places, one in ten of those is
// renamed and one in ten moved to the end of the top level.
void ChangeSide(TDataModel &model, int offset, int step, bool ours, bool places) {
  std::vector<TEntryTreeNode *> entries, pending{model.Root()};
  while (!pending.empty()) {
    TEntryTreeNode *entry = pending.back();
    pending.pop_back();
    if (entry != model.Root())
      entries.push_back(entry);
    for (int i = entry->ChildCount() - 1; i >= 0; --i)
      pending.push_back(entry->GetChild(i));
  }
  int changed = 0;
  for (std::size_t i = static_cast<std::size_t>(offset); i < entries.size();
       i += static_cast<std::size_t>(step)) {
    TEntryTreeNode *entry = entries[i];
    std::string &body = entry->Content;
    if (ours)
      body.replace(0, body.find('\n'), "A first line changed here");
    else
      body.replace(body.rfind('\n') + 1, std::string::npos, "A last line changed there");
    if (!places)
      continue;
    if (++changed % 10 == 3)
      entry->Title += " (renamed)";
    else if (changed % 10 == 7 && entry->ChildCount() == 0)
      model.MoveNode(entry, nullptr, TDataModel::MoveToEnd);
  }
}

// Two versions of the large notebook that grew apart from it, each side having changed half a
// percent of the entries (one in a thousand on both sides, in other lines), merged with the trees
// already read: what a merge adds to the loads of its notebooks.
TBenchOp MergeOurs() {
  auto base = std::make_shared<TDataModel>(), ours = std::make_shared<TDataModel>(),
       theirs = std::make_shared<TDataModel>();
  for (TDataModel *model : {base.get(), ours.get(), theirs.get()})
    GenerateLargeNotebook(*model);
  ChangeSide(*ours, 0, 200, true, true);
  ChangeSide(*theirs, 100, 200, false, true);
  ChangeSide(*theirs, 0, 1000, false, false); // entries ours changed too

  return {[base, ours, theirs] {
            TMergeResult merged = MergeEntryTrees(*base->Root(), *ours->Root(), *theirs->Root(),
                                                  "{0} (changed elsewhere)");
            if (!merged.Conflicts.empty())
              throw std::runtime_error("the benchmark's merge has conflicts");
            benchmark::DoNotOptimize(merged.Entries.data());
          },
          {}};
}

// Reading a deep notebook without titles must cost about what reading a flat one of the same size
// does, although each entry of the deep one takes its title from the innermost.
TBenchOp LoadUntitled(bool deep) {
  auto xml = std::make_shared<const std::string>(UntitledNotebookXml(100000, deep));
  return {[xml] { benchmark::DoNotOptimize(NotebookFromXml(*xml)); }, {}};
}

long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Run in a fresh process (exec'd by the parent), so the high-water mark holds nothing but this.
int MeasureLoad(const std::string &fileName) {
  TDataModel model;
  const TSecret password(kBenchPassword);
  const long before = MaxRssKiB();
  LoadNotebookFile(model, fileName, password);
  const long after = MaxRssKiB();
  std::printf("%ld\n", (after - before) * 1024L);
  return 0;
}

double LoadPeakMultiple() {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' --measure-load '" + NotebookFile + "'";
  FILE *child = popen(command.c_str(), "r");
  long bytes = -1;
  if (!child || std::fscanf(child, "%ld", &bytes) != 1)
    throw std::runtime_error("memory measurement failed");
  pclose(child);
  return static_cast<double>(bytes) / static_cast<double>(std::filesystem::file_size(NotebookFile));
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0)
    return MeasureLoad(argv[2]);

  char pattern[] = "/tmp/hushleaf-bench-XXXXXX";
  if (!mkdtemp(pattern))
    return 1;
  Folder = pattern;
  NotebookFile = Folder + "/large.hushleaf";
  {
    TDataModel model;
    GenerateLargeNotebook(model);
    XmlText = NotebookToXml(*model.Root());
    SaveNotebookFile(model, NotebookFile, TSecret(kBenchPassword));
  }
  std::printf("notebook: %.1f MB of XML, %.1f MB on disk\n", XmlText.size() / 1e6,
              std::filesystem::file_size(NotebookFile) / 1e6);
  const double multiple = LoadPeakMultiple();

  // A round of these takes a good part of a second. The save waits for the disk, whose speed
  // swings most on a shared machine, so it gets more rounds.
  AddRatio("notebook_load_50mb", LoadOurs, LoadReference, {.Rounds = 15});
  AddRatio("notebook_save_50mb", SaveOurs, SaveReference, {.Rounds = 31});
  // What wiping freed memory costs the program: the same work with it on over with it off.
  AddRatio("notebook_load_50mb_wiping_freed", LoadOursWiping, LoadOurs, {.Rounds = 15});
  AddRatio("notebook_save_50mb_wiping_freed", SaveOursWiping, SaveOurs, {.Rounds = 31});
  AddRatio("merge_50mb", MergeOurs, LoadOurs, {.Rounds = 9});
  AddRatio(
      "notebook_load_deep_untitled", [] { return LoadUntitled(true); },
      [] { return LoadUntitled(false); });
  const int status = RunBenchmarks(argc, argv);
  ReportFigure("memory", "notebook_load_50mb", multiple);
  std::filesystem::remove_all(Folder);
  return status;
}
