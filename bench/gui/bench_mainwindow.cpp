// The main window with large notebooks, driven as a user drives it: through its actions, with the
// answers to its questions given through the dialog seam, on the offscreen platform. Each figure
// sets the window's work beside a reference measured in the same run:
//   node_command_10k     Add Child, Rename, Move Up and Delete (each undone again, untimed) on a
//                        notebook of 10,000 entries beside the same on one of 10 entries; both
//                        sides rotate through the four commands in step, so every pair compares
//                        one command, and the median runs over the four.
//   keystroke_5mib       one character typed at the end of a 5 MiB entry until the window is idle
//                        again, beside the same in a 1 KiB entry.
//   keystroke_spellcheck_5mib  the same key in the 5 MiB entry with spell checking on, beside
//                        the same with it off.
//   open_window_50mb     File > Open of the 50 MB notebook until the tree and the first entry are
//                        shown and the window is idle, beside the core's load of the same file.
//   close_save_50mb      closing the window with that notebook modified (the close check saves it
//                        without asking), beside the core's save of it.
//   highlight_show_5mib  selecting the 5 MiB entry until the window takes the next key, beside the
//                        same with the highlighter detached.
// and, measured on their own: the peak memory an open adds as a multiple of the file size, and the
// longest the user-interface thread went without handling events while opening, typing and
// highlighting (max_ui_block_ms, in milliseconds), and while a word is typed into the search
// window over the 50 MB notebook one key at a time (search_as_you_type_50mb).
#include "benchseam.h"
#include "benchwindow.h"
#include "core/crypto/usecret.h"
#include "core/notebook/notebookgen.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookfile.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/mainwindow/mainform.h"
#include "gui/search/usearchform.h"
#include "gui/spelling/uspellservice.h"
#include "markdown/markdowngen.h"
#include "support/benchmain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Folder;
std::string LargeFile, SmallFile, TypingFile, CloseFile;
constexpr std::size_t BigEntryBytes = 5u << 20;
constexpr std::size_t SmallEntryBytes = 1u << 10;
const char *const BigTitle = "Big entry";
const char *const SmallTitle = "Small entry";

TEntryTreeNode *FindTitled(TEntryTreeNode *root, const std::string &title) {
  for (int i = 0; i < root->ChildCount(); ++i)
    if (root->GetChild(i)->Title == title)
      return root->GetChild(i);
  throw std::runtime_error("no entry titled " + title);
}

// An entry in the middle of the notebook in display order, without children and with a sibling
// before it, so that every command has the same kind of work on either notebook.
TEntryTreeNode *MiddleEntry(TEntryTreeNode *root) {
  std::vector<TEntryTreeNode *> order;
  std::vector<TEntryTreeNode *> pending;
  for (int i = root->ChildCount() - 1; i >= 0; --i)
    pending.push_back(root->GetChild(i));
  while (!pending.empty()) {
    TEntryTreeNode *entry = pending.back();
    pending.pop_back();
    order.push_back(entry);
    for (int i = entry->ChildCount() - 1; i >= 0; --i)
      pending.push_back(entry->GetChild(i));
  }
  for (std::size_t n = 0; n < order.size(); ++n) {
    TEntryTreeNode *entry = order[(order.size() / 2 + n) % order.size()];
    if (entry->ChildCount() == 0 && entry->Parent()->IndexOfChild(entry) > 0)
      return entry;
  }
  throw std::runtime_error("no entry for the node commands");
}

// ---- Node commands ----

enum class TNodeCommand { AddChild, Rename, MoveUp, Delete };

// Runs the four commands in turn, one per Run, each undone by Reset. Both sides of the figure run
// once to warm up and then once per round (MinBatchSeconds 0), so they stay in step.
TBenchOp NodeCommands(const std::string &fileName) {
  auto window = std::make_shared<TWindow>(fileName);
  TEntryTreeNode *target = MiddleEntry(window->Form->Model()->Root());
  auto select = [window, target] {
    window->Form->SelectEntry(target, false);
    window->Tree()->setFocus();
    WaitIdle();
  };
  select();
  auto next = std::make_shared<int>(0);
  TBenchOp op;
  op.Run = [window, next] {
    switch (static_cast<TNodeCommand>((*next)++ % 4)) {
    case TNodeCommand::AddChild:
      window->Seam.QueueText(QStringLiteral("New entry"));
      window->Action("ActionAddChild")->trigger();
      break;
    case TNodeCommand::Rename:
      window->Seam.QueueText(QStringLiteral("Renamed entry"));
      window->Action("ActionRename")->trigger();
      break;
    case TNodeCommand::MoveUp:
      window->Action("ActionMoveUp")->trigger();
      break;
    case TNodeCommand::Delete:
      window->Seam.QueueAnswer(TMsgAnswer::Yes);
      window->Action("ActionDelete")->trigger();
      break;
    }
    WaitIdle();
  };
  op.Reset = [window, select] {
    window->UndoInTree();
    select();
  };
  return op;
}

// ---- Typing ----

// spelling: whether the editor checks spelling as it does by default (English here), or not.
TBenchOp Keystroke(const char *title, bool spelling = true) {
  auto window = std::make_shared<TWindow>(TypingFile);
  TSpellService::Instance().WaitReady();
  if (!spelling)
    window->Editor()->SetSpellChecker(nullptr);
  else if (!window->Editor()->SpellChecker())
    throw std::runtime_error("spell checking is not on (is hunspell-en-us installed?)");
  window->Form->SelectEntry(FindTitled(window->Form->Model()->Root(), title), true);
  window->Editor()->moveCursor(QTextCursor::End);
  WaitIdle();
  return {[window] {
            window->Type(Qt::Key_X, QStringLiteral("x"));
            WaitIdle();
          },
          [window] {
            window->Type(Qt::Key_Backspace, QString());
            WaitIdle();
          }};
}

// ---- Opening and closing ----

TBenchOp OpenWindow() {
  auto window = std::make_shared<TWindow>(std::string());
  return {[window] { window->Open(LargeFile); },
          [window] {
            window->Action("ActionNew")->trigger();
            WaitIdle();
          }};
}

TBenchOp CoreLoad() {
  return {[] {
            TDataModel model;
            LoadNotebookFile(model, LargeFile, TSecret(kBenchPassword));
            benchmark::DoNotOptimize(model.Root());
          },
          {}};
}

TBenchOp CloseSave() {
  auto window = std::make_shared<TWindow>(CloseFile);
  auto modify = [window] {
    window->Form->show();
    WaitIdle();
    window->Type(Qt::Key_X, QStringLiteral("x"));
    WaitIdle();
    if (!window->Form->Modified())
      throw std::runtime_error("typing did not modify the notebook");
  };
  modify();
  return {[window] {
            window->Form->close();
            if (window->Form->Modified())
              throw std::runtime_error("closing did not save the notebook");
          },
          modify};
}

TBenchOp CoreSave() {
  auto model = std::make_shared<TDataModel>();
  LoadNotebookFile(*model, CloseFile, TSecret(kBenchPassword));
  const std::string name = Folder + "/core-save.hushleaf";
  return {[model, name] { SaveNotebookFile(*model, name, TSecret(kBenchPassword)); }, {}};
}

// ---- Showing a large entry ----

// Selects the big entry and waits until the editor has handled a key pressed right after.
class TKeySeen : public QObject {
public:
  bool Seen = false;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::KeyPress)
      Seen = true;
    return false;
  }
};

TBenchOp ShowBigEntry(bool highlighted) {
  auto window = std::make_shared<TWindow>(TypingFile);
  if (!highlighted)
    window->Editor()->SetHighlighter(nullptr);
  TEntryTreeNode *big = FindTitled(window->Form->Model()->Root(), BigTitle);
  TEntryTreeNode *small = FindTitled(window->Form->Model()->Root(), SmallTitle);
  auto seen = std::make_shared<TKeySeen>();
  window->Editor()->installEventFilter(seen.get());
  window->Form->SelectEntry(small, false);
  WaitIdle();
  return {[window, big, seen] {
            window->Form->SelectEntry(big, false);
            seen->Seen = false;
            QCoreApplication::postEvent(
                window->Editor(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
            while (!seen->Seen)
              QCoreApplication::processEvents(QEventLoop::AllEvents);
          },
          [window, small, seen] {
            WaitIdle();
            window->Form->SelectEntry(small, false);
            WaitIdle();
          }};
}

// ---- Figures measured once ----

// In a fresh process (the program runs itself), so the high-water mark holds nothing else.
int MeasureOpenMemory() {
  TWindow window{std::string()};
  const long before = MaxRssKiB();
  window.Open(LargeFile);
  const long after = MaxRssKiB();
  std::printf("%ld\n", (after - before) * 1024L);
  return 0;
}

double OpenPeakMultiple(const char *self) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely about a literal + string chain here.
  std::string command("'");
  command.append(self).append("' --measure-open-memory '").append(Folder).append("'");
  FILE *child = popen(command.c_str(), "r");
  long bytes = -1;
  if (!child || std::fscanf(child, "%ld", &bytes) != 1)
    throw std::runtime_error("memory measurement failed");
  pclose(child);
  return static_cast<double>(bytes) / static_cast<double>(std::filesystem::file_size(LargeFile));
}

// Types a word into the search window over the large notebook, a key every KeyGapMilliseconds (a
// fast typist, quicker than one search), until the hits of the whole word are listed.
double SearchAsYouTypeBlock() {
  constexpr int KeyGapMilliseconds = 50;
  TWindow window{LargeFile};
  double longest = -1;
  QTimer::singleShot(0, [&] {
    auto *form = qobject_cast<TSearchForm *>(QApplication::activeModalWidget());
    auto *field = form ? form->findChild<QLineEdit *>("EditSearch") : nullptr;
    if (!field) {
      std::fprintf(stderr, "no search window\n");
      std::exit(1);
    }
    longest = LongestBlock([&] {
      for (const QChar c : QStringLiteral("kitchen")) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < KeyGapMilliseconds)
          QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      }
      while (form->Searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    if (field->text() != QStringLiteral("kitchen") ||
        form->findChild<QListWidget *>("ListResults")->count() < 2) {
      std::fprintf(stderr, "the search window did not list the hits\n");
      std::exit(1);
    }
    form->reject();
  });
  window.Action("ActionSearch")->trigger();
  WaitIdle();
  return longest;
}

void ReportBlocks() {
  {
    TWindow window{std::string()};
    ReportFigure("max_ui_block_ms", "open_window_50mb",
                 LongestBlock([&] { window.Open(LargeFile); }));
  }
  TWindow window{TypingFile};
  TEntryTreeNode *big = FindTitled(window.Form->Model()->Root(), BigTitle);
  ReportFigure("max_ui_block_ms", "highlight_show_5mib",
               LongestBlock([&] { window.Form->SelectEntry(big, true); }));
  window.Editor()->moveCursor(QTextCursor::End);
  WaitIdle();
  ReportFigure("max_ui_block_ms", "keystroke_5mib",
               LongestBlock([&] { window.Type(Qt::Key_X, QStringLiteral("x")); }));
  ReportFigure("max_ui_block_ms", "search_as_you_type_50mb", SearchAsYouTypeBlock());
}

// ---- The notebooks ----

void SaveNotebook(TDataModel &model, const std::string &fileName) {
  SaveNotebookFile(model, fileName, TSecret(kBenchPassword));
}

void SetFileNames(const std::string &folder) {
  Folder = folder;
  LargeFile = Folder + "/large.hushleaf";
  SmallFile = Folder + "/small.hushleaf";
  TypingFile = Folder + "/typing.hushleaf";
  CloseFile = Folder + "/close.hushleaf";
}

// The text without a character cut in two at its end.
std::string WholeCharacters(std::string text) {
  std::size_t end = text.size();
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80)
    --end;
  // end is past the last continuation byte; the character starting before it may be complete.
  if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0) {
    const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    text.resize(text.size() - (end - 1) >= length ? end - 1 + length : end - 1);
  }
  return text;
}

void MakeNotebooks() {
  TDataModel large;
  GenerateLargeNotebook(large);
  SaveNotebook(large, LargeFile);
  SaveNotebook(large, CloseFile);
  TDataModel small;
  GenerateLargeNotebook(small, 10);
  SaveNotebook(small, SmallFile);

  // The entries typed in and shown: the Markdown text of the highlighter's benchmark.
  const std::string body = WholeCharacters(MakeBenchMarkdown(BigEntryBytes));
  TDataModel typing;
  typing.Clear();
  TEntryTreeNode *smallEntry = typing.AddNode(nullptr, SmallTitle);
  typing.SetNodeContent(smallEntry, WholeCharacters(body.substr(0, SmallEntryBytes)));
  typing.SetNodeContent(typing.AddNode(nullptr, BigTitle), body);
  SaveNotebook(typing, TypingFile);
}

} // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc == 3 && std::strcmp(argv[1], "--measure-open-memory") == 0) {
    SetFileNames(argv[2]);
    setenv("HOME", argv[2], 1);
    QApplication app(argc, argv);
    return MeasureOpenMemory();
  }

  char pattern[] = "/tmp/hushleaf-bench-window-XXXXXX";
  if (!mkdtemp(pattern))
    return 1;
  SetFileNames(pattern);
  // The windows keep their settings (recent files) here, never in the user's own folders.
  setenv("HOME", pattern, 1);
  for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    unsetenv(name);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  MakeNotebooks();

  AddRatio(
      "node_command_10k", [] { return NodeCommands(LargeFile); },
      [] { return NodeCommands(SmallFile); }, {.Rounds = 40, .MinBatchSeconds = 0});
  AddRatio(
      "keystroke_5mib", [] { return Keystroke(BigTitle); }, [] { return Keystroke(SmallTitle); },
      {.Rounds = 25});
  AddRatio(
      "keystroke_spellcheck_5mib", [] { return Keystroke(BigTitle, true); },
      [] { return Keystroke(BigTitle, false); }, {.Rounds = 25});
  AddRatio("open_window_50mb", OpenWindow, CoreLoad, {.Rounds = 7, .MinBatchSeconds = 0});
  AddRatio("close_save_50mb", CloseSave, CoreSave, {.Rounds = 7, .MinBatchSeconds = 0});
  AddRatio(
      "highlight_show_5mib", [] { return ShowBigEntry(true); }, [] { return ShowBigEntry(false); },
      {.Rounds = 15});

  // The figures measured once run with the others, or when a filter names them.
  bool once = true;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0)
      once = std::strstr(argv[i], "Once") != nullptr;
  const double memory = once ? OpenPeakMultiple(argv[0]) : 0;
  if (once)
    ReportBlocks();
  const int status = RunBenchmarks(argc, argv);
  if (once)
    ReportFigure("memory", "open_window_50mb", memory);
  std::filesystem::remove_all(Folder);
  return status;
}
