#pragma once
// TSecretServiceKeys: recovery keys kept in the desktop's Secret Service (GNOME Keyring, KWallet,
// KeePassXC...) through libsecret, in the default collection, each under the attribute
// "instance". Without a session bus or a service on it, every call answers "no store".

#include "core/notebook/urecoverykeys.h"

class TSecretServiceKeys : public IRecoveryKeyStore {
public:
  bool Store(const std::string &name, const TSecret &key) override;
  std::optional<TSecret> Lookup(const std::string &name) override;
  void Remove(const std::string &name) override;
};
