/*
 * Hands searches from the owner's thread to a worker and brings the outcome back. Start leaves a
 * job in FJob and wakes Work, which searches without the mutex and parks the outcome in FDone; a
 * queued Deliver, or Finish, then passes it to FFound. FMutex guards the shared fields, while
 * FCancel is atomic because the running search reads it without the lock.
 */
#include "gui/search/usearchrunner.h"

#include "core/security/uwipe.h"

#include <utility>

QString SearchResultLine(const TSearchResult &hit) {
  QString line = QString::fromStdString(hit.Path);
  if (!hit.Snippet.empty())
    line += QStringLiteral("  -  ") + QString::fromStdString(hit.Snippet);
  return line;
}

TSearchRunner::TSearchRunner(TFoundHandler found, QObject *parent)
    : QObject(parent), FFound(std::move(found)) {}

TSearchRunner::~TSearchRunner() {
  {
    const std::lock_guard lock(FMutex);
    FStop = true;
    FJob.reset();
    FCancel = true;
  }
  FWake.notify_all();
  // Joined with the mutex released, since the worker needs it to end its round and see FStop.
  if (FWorker.joinable())
    FWorker.join();
}

void TSearchRunner::Start(TEntryTreeNode *root, const std::string &query) {
  {
    const std::lock_guard lock(FMutex);
    FJob = TJob{root, query, ++FGeneration};
    FCancel = true; // the worker clears it when it takes the new job
    FDone.reset();
    if (!FWorker.joinable())
      FWorker = std::thread(&TSearchRunner::Work, this);
  }
  FWake.notify_all();
}

void TSearchRunner::Cancel() {
  std::unique_lock lock(FMutex);
  // A new number makes earlier outcomes stale: a search started as 4 no longer matches once this
  // is 5.
  ++FGeneration;
  FJob.reset();
  FCancel = true;
  FDone.reset();
  FIdle.wait(lock, [this] { return !FRunning; });
}

bool TSearchRunner::Busy() const {
  const std::lock_guard lock(FMutex);
  return FJob || FRunning || (FDone && FDoneGeneration == FGeneration);
}

bool TSearchRunner::Finish() {
  std::unique_lock lock(FMutex);
  FIdle.wait(lock, [this] { return !FJob && !FRunning; });
  // Taking the outcome empties FDone, so a Deliver already queued for it finds nothing and the
  // handler runs once.
  std::optional<TSearchOutcome> outcome = TakeCurrent();
  lock.unlock();
  if (!outcome)
    return false;
  // Called without the mutex, so that the handler may itself call Start or Cancel.
  FFound(std::move(*outcome));
  return true;
}

std::optional<TSearchOutcome> TSearchRunner::TakeCurrent() {
  std::optional<TSearchOutcome> outcome;
  if (FDone && FDoneGeneration == FGeneration)
    outcome = std::move(FDone);
  FDone.reset();
  return outcome;
}

void TSearchRunner::Deliver() {
  std::unique_lock lock(FMutex);
  std::optional<TSearchOutcome> outcome = TakeCurrent();
  lock.unlock();
  if (outcome)
    FFound(std::move(*outcome));
}

void TSearchRunner::Work() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || FJob; });
    if (FStop)
      return;
    TJob job = std::move(*FJob);
    // The job is taken, the flag cleared and FRunning set under one lock, so Cancel meets either a
    // waiting job or a running one.
    FJob.reset();
    FCancel = false;
    FRunning = true;
    lock.unlock();

    TSearchOutcome outcome;
    outcome.Results = SearchEntries(job.Root, job.Query, &FCancel);
    WipeStringBeforeFree(job.Query);
    if (!FCancel) {
      outcome.Lines.reserve(static_cast<qsizetype>(outcome.Results.size()));
      for (const TSearchResult &hit : outcome.Results)
        outcome.Lines << SearchResultLine(hit);
    }

    lock.lock();
    FRunning = false;
    if (!FCancel && job.Generation == FGeneration) {
      FDone = std::move(outcome);
      FDoneGeneration = job.Generation;
      // Dropped unread when the runner goes first: the event belongs to it.
      QMetaObject::invokeMethod(this, &TSearchRunner::Deliver, Qt::QueuedConnection);
    }
    FIdle.notify_all();
  }
}
