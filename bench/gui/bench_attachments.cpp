// A notebook of large pictures in the main window, driven through its actions on the offscreen
// platform:
//   open_window_attachments_300mb  File > Open of a notebook holding 300 MB of pictures (fifteen
//                        entries with a 20 MB picture each, shown in their text) until the tree and
//                        the first entry are shown and the window is idle, beside the core's load
//                        of the same file.
// and, measured on their own: the peak memory that open adds as a multiple of the file size (as
// the other memory figures count it; the console also shows it beside the core load's), and the
// longest the user-interface thread went without handling events (max_ui_block_ms) while opening
// it and while an entry with its 20 MB picture is selected with the preview shown, until the
// picture is in the preview.
#include "benchwindow.h"
#include "core/crypto/usecret.h"
#include "core/notebook/notebookgen.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/uentrytreenode.h"
#include "core/notebook/unotebookfile.h"
#include "gui/preview/umarkdownpreview.h"
#include "support/benchmain.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Folder, PicturesFile;
constexpr int Pictures = 15;
constexpr std::size_t PictureBytes = 20'000'000;
const char *const FirstTitle = "Contents";

std::string PictureTitle(int n) {
  return "Picture " + std::to_string(n);
}
std::string PictureName(int n) {
  return "photo-" + std::to_string(n) + ".png";
}

// A PNG of noise (which does not compress) of about PictureBytes, different for every seed.
std::vector<uint8_t> NoisePng(quint32 seed) {
  const int side = 2560; // three bytes a pixel, a little less than PictureBytes
  QImage image(side, side, QImage::Format_RGB888);
  QRandomGenerator random(seed);
  for (int y = 0; y < side; ++y)
    random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), side * 3 / 4);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void MakeNotebook() {
  TDataModel model;
  model.Clear();
  model.SetNodeContent(model.AddNode(nullptr, FirstTitle), "The pictures of the trip.\n");
  // One picture made, the others are it with a few bytes past its end changed: the same work to
  // read and to show, different bytes to store.
  const std::vector<uint8_t> picture = NoisePng(1);
  for (int n = 1; n <= Pictures; ++n) {
    TEntryTreeNode *entry = model.AddNode(nullptr, PictureTitle(n));
    model.SetNodeContent(entry, "A picture.\n\n![](" + PictureName(n) + ")\n");
    std::vector<uint8_t> bytes = picture;
    bytes.resize(PictureBytes, uint8_t(n)); // after the image's end: readers ignore it
    entry->Attachments.push_back(TAttachment(PictureName(n), "image/png", std::move(bytes)));
  }
  SaveNotebookFile(model, PicturesFile, TSecret(kBenchPassword));
}

TEntryTreeNode *FindTitled(TEntryTreeNode *root, const std::string &title) {
  for (int i = 0; i < root->ChildCount(); ++i)
    if (root->GetChild(i)->Title == title)
      return root->GetChild(i);
  throw std::runtime_error("no entry titled " + title);
}

TBenchOp OpenWindow() {
  auto window = std::make_shared<TWindow>(std::string());
  return {[window] { window->Open(PicturesFile); },
          [window] {
            window->Action("ActionNew")->trigger();
            WaitIdle();
          }};
}

// The core's load on a thread of its own while the measuring thread waits for it, as the window
// reads a notebook: the driver takes off the time the measuring thread sat on the run queue, and
// the reading thread's time on that queue then counts on both sides alike (otherwise a loaded
// machine would charge the window for it and excuse the core).
// The loaded notebook is freed after the timed part, as the window's is (by its reset).
TBenchOp CoreLoad() {
  auto model = std::make_shared<std::unique_ptr<TDataModel>>();
  return {[model] {
            *model = std::make_unique<TDataModel>();
            std::thread reader([&loaded = **model] {
              LoadNotebookFile(loaded, PicturesFile, TSecret(kBenchPassword));
            });
            reader.join();
            benchmark::DoNotOptimize((*model)->Root());
          },
          [model] { model->reset(); }};
}

// ---- Figures measured once ----

// In a fresh process (the program runs itself), so the high-water mark holds nothing else.
int MeasureOpenMemory(bool window) {
  if (!window) {
    TDataModel model;
    const long before = MaxRssKiB();
    LoadNotebookFile(model, PicturesFile, TSecret(kBenchPassword));
    std::printf("%ld\n", (MaxRssKiB() - before) * 1024L);
    return 0;
  }
  TWindow shown{std::string()};
  const long before = MaxRssKiB();
  shown.Open(PicturesFile);
  std::printf("%ld\n", (MaxRssKiB() - before) * 1024L);
  return 0;
}

// The peak an open adds, as a multiple of the file size.
double OpenPeakMultiple(const char *self, bool window) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely about a literal + string chain here.
  std::string command("'");
  command.append(self)
      .append(window ? "' --measure-window '" : "' --measure-load '")
      .append(Folder)
      .append("'");
  FILE *child = popen(command.c_str(), "r");
  long bytes = -1;
  if (!child || std::fscanf(child, "%ld", &bytes) != 1)
    throw std::runtime_error("memory measurement failed");
  pclose(child);
  return static_cast<double>(bytes) / static_cast<double>(std::filesystem::file_size(PicturesFile));
}

// Whether the preview shows the picture of entry n at a width it chose (not a stand-in).
bool PictureShown(TMarkdownPreview *preview) {
  return !preview->LoadingImages() &&
         !preview->document()
              ->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(PictureName(1))))
              .value<QImage>()
              .isNull();
}

void ReportBlocks() {
  {
    TWindow window{std::string()};
    ReportFigure("max_ui_block_ms", "open_window_attachments_300mb",
                 LongestBlock([&] { window.Open(PicturesFile); }));
  }
  TWindow window{PicturesFile};
  window.Action("ActionPreview")->setChecked(true);
  auto *preview = window.Form->findChild<TMarkdownPreview *>("FPreview");
  TEntryTreeNode *root = window.Form->Model()->Root();
  window.Form->SelectEntry(FindTitled(root, FirstTitle), false);
  WaitIdle();
  ReportFigure("max_ui_block_ms", "show_image_20mb", LongestBlock([&] {
                 window.Form->SelectEntry(FindTitled(root, PictureTitle(1)), false);
                 while (!PictureShown(preview))
                   QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
               }));
}

} // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc == 3 && (std::strcmp(argv[1], "--measure-window") == 0 ||
                    std::strcmp(argv[1], "--measure-load") == 0)) {
    Folder = argv[2];
    PicturesFile = Folder + "/pictures.hushleaf";
    setenv("HOME", argv[2], 1);
    QApplication app(argc, argv);
    return MeasureOpenMemory(std::strcmp(argv[1], "--measure-window") == 0);
  }
  // Only the notebook, into the folder given: for profiling an open on its own (with the
  // --measure-window and --measure-load modes).
  if (argc == 3 && std::strcmp(argv[1], "--make-notebook") == 0) {
    Folder = argv[2];
    PicturesFile = Folder + "/pictures.hushleaf";
    QApplication app(argc, argv);
    MakeNotebook();
    return 0;
  }

  char pattern[] = "/tmp/hushleaf-bench-attachments-XXXXXX";
  if (!mkdtemp(pattern))
    return 1;
  Folder = pattern;
  PicturesFile = Folder + "/pictures.hushleaf";
  // The windows keep their settings (recent files) here, never in the user's own folders.
  setenv("HOME", pattern, 1);
  for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    unsetenv(name);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  MakeNotebook();
  std::printf("notebook: %.1f MB on disk\n", std::filesystem::file_size(PicturesFile) / 1e6);

  AddRatio("open_window_attachments_300mb", OpenWindow, CoreLoad,
           {.Rounds = 5, .MinBatchSeconds = 0});

  // The figures measured once run with the others, or when a filter names them.
  bool once = true;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0)
      once = std::strstr(argv[i], "Once") != nullptr;
  double window = 0, core = 0;
  if (once) {
    window = OpenPeakMultiple(argv[0], true);
    core = OpenPeakMultiple(argv[0], false);
    std::printf("peak memory added, as a multiple of the file size: window open %.2f, core load "
                "%.2f\n",
                window, core);
    ReportBlocks();
  }
  const int status = RunBenchmarks(argc, argv);
  if (once)
    ReportFigure("memory", "open_window_attachments_300mb", window);
  std::filesystem::remove_all(Folder);
  return status;
}
