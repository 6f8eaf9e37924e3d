#pragma once
// Runs the search of the search window on a worker thread, so that typing never waits for it.
// One search at a time: a new query cancels the one running, and only the newest query's hits are
// delivered, on the thread that owns the runner.
//
// The worker reads the tree while it searches; whoever changes, locks or closes the notebook calls
// Cancel() first (the destructor does too), which waits until the worker has let go of it.

#include "core/notebook/usearch.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The hits of one query and the list's line for each.
struct TSearchOutcome {
  std::vector<TSearchResult> Results;
  QStringList Lines;
};

class TSearchRunner : public QObject {
  Q_OBJECT
public:
  using TFoundHandler = std::function<void(TSearchOutcome &&)>;

  // found receives the hits of the newest query, from the owner's event loop or Finish().
  explicit TSearchRunner(TFoundHandler found, QObject *parent = nullptr);
  ~TSearchRunner() override;

  // Searches the tree below root for query, cancelling the search before. The tree must stay as
  // it is until the hits are delivered or Cancel() returns.
  void Start(TEntryTreeNode *root, const std::string &query);
  // Drops the waiting and running search and returns once the worker no longer reads the tree.
  void Cancel();
  // Waits for the newest search and delivers its hits now. False when none was waiting.
  bool Finish();
  // Whether a search was started and its hits are not delivered yet.
  bool Busy() const;

private:
  struct TJob {
    TEntryTreeNode *Root = nullptr;
    std::string Query;
    quint64 Generation = 0;
  };
  void Work();
  void Deliver();
  // With FMutex held: the finished outcome of the newest search, if it is there.
  std::optional<TSearchOutcome> TakeCurrent();

  TFoundHandler FFound;
  mutable std::mutex FMutex;
  std::condition_variable FWake; // a job or the stop for the worker
  std::condition_variable FIdle; // the worker finished a job
  std::optional<TJob> FJob;      // waiting for the worker
  bool FRunning = false;         // the worker is reading the tree
  bool FStop = false;
  std::atomic<bool> FCancel{false};
  quint64 FGeneration = 0; // of the newest search started
  quint64 FDoneGeneration = 0;
  std::optional<TSearchOutcome> FDone;
  std::thread FWorker; // started with the first search
};

// The list's line for a hit: its path, and the snippet after it when the content matched.
QString SearchResultLine(const TSearchResult &hit);
