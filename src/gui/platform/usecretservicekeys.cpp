// No Qt here: glib's headers use names that Qt defines as macros.
#include "gui/platform/usecretservicekeys.h"

#include "core/security/uwipe.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>

namespace {

const SecretSchema *Schema() {
  static const SecretSchema schema = {
      "org.hushleaf.RecoveryKey",
      SECRET_SCHEMA_NONE,
      {{"instance", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Without a session bus, asking would start one (D-Bus autolaunch): no bus, no store.
bool HasSessionBus() {
  const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address;
}

} // namespace

bool TSecretServiceKeys::Store(const std::string &name, const TSecret &key) {
  if (!HasSessionBus() || key.Empty())
    return false;
  const std::string label = "Hushleaf recovery key " + name;
  // libsecret takes the key as a C string; the key is text (hex digits), so that is all of it.
  const std::string_view view = key.View();
  if (view.find('\0') != std::string_view::npos)
    return false;
  std::string text(view);
  const TWipeText wipeText(text);
  GError *error = nullptr;
  const gboolean stored =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                 nullptr, &error, "instance", name.c_str(), nullptr);
  if (error)
    g_error_free(error);
  return stored;
}

std::optional<TSecret> TSecretServiceKeys::Lookup(const std::string &name) {
  if (!HasSessionBus())
    return std::nullopt;
  GError *error = nullptr;
  gchar *found =
      secret_password_lookup_sync(Schema(), nullptr, &error, "instance", name.c_str(), nullptr);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  TSecret key;
  if (found) {
    key.Assign(std::string_view(found, std::strlen(found)));
    secret_password_free(found); // wipes
  }
  return key;
}

void TSecretServiceKeys::Remove(const std::string &name) {
  if (!HasSessionBus())
    return;
  GError *error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "instance", name.c_str(), nullptr);
  if (error)
    g_error_free(error);
}
