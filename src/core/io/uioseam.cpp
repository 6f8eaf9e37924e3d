/*
 * Keeps one process-wide hook, swapped and fetched under a mutex as a shared pointer.
 */
#include "core/io/uioseam.h"

#include <memory>
#include <mutex>

namespace {

std::mutex GSeamLock;
std::shared_ptr<const TIoSeam> GSeam;

} // namespace

void SetIoSeam(TIoSeam seam) {
  std::lock_guard<std::mutex> lock(GSeamLock);
  GSeam = seam ? std::make_shared<const TIoSeam>(std::move(seam)) : nullptr;
}

int IoSeam(TIoStep step, const std::string &path) {
  std::shared_ptr<const TIoSeam> seam;
  {
    std::lock_guard<std::mutex> lock(GSeamLock);
    seam = GSeam;
  }
  // Called unlocked, so the hook may itself call SetIoSeam; the local copy keeps it alive
  // meanwhile.
  return seam ? (*seam)(step, path) : 0;
}
