#pragma once
// IRecoveryKeyStore: where the random key of an untitled notebook's recovery copy is kept. An
// untitled notebook has no password to encrypt its copy with; the copy is encrypted under a random
// key that never reaches the disk, only a store such as the desktop's Secret Service. The window
// keeps the key under its instance name (NewRecoveryInstance in unotebookcopies.h).

#include "core/crypto/usecret.h"

#include <optional>
#include <string>

class IRecoveryKeyStore {
public:
  virtual ~IRecoveryKeyStore() = default;
  // Keeps key under name, replacing what was kept there. False when no store answers.
  virtual bool Store(const std::string &name, const TSecret &key) = 0;
  // The key kept under name: empty when nothing is kept there, nullopt when no store answers.
  virtual std::optional<TSecret> Lookup(const std::string &name) = 0;
  // Forgets the key kept under name, if any.
  virtual void Remove(const std::string &name) = 0;
};
