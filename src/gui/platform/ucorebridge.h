#pragma once
// Where the windows hand text to the core and take it back, one place for each kind: file names
// (the local 8-bit encoding of file names, so a name that is not UTF-8 still reaches its file),
// errors (worded in the interface language from what the core's errors carry), and passwords
// (held as TSecret from the moment they leave a Qt string).

#include "core/crypto/usecret.h"

#include <QString>

#include <exception>
#include <string>

// A file name as the core opens it, and back.
std::string LocalPath(const QString &fileName);
QString FileNameFromLocal(const std::string &path);

// An error as a message box shows it (inside the catalogue text of the box), in the interface
// language, built from the kind, file, error number or offset the error carries: the English
// catalogue gives the core's own message. An error that carries none is shown as its message.
QString ErrorText(const std::exception &error);
// The same for the windows' own findings about text: a file, or decrypted data, that is not UTF-8.
QString NotUtf8FileText(const QString &fileName);
QString DecryptedNotUtf8Text();

// A password typed into a Qt field, as the core takes it: UTF-8, the temporary bytes wiped.
TSecret SecretFromText(const QString &password);
