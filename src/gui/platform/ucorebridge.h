#pragma once
// Where the windows hand text to the core and take it back, one place for each kind: file names
// (the local 8-bit encoding of file names, so a name that is not UTF-8 still reaches its file),
// error messages (the core's messages carry such file names), and passwords (held as TSecret from
// the moment they leave a Qt string).

#include "core/crypto/usecret.h"

#include <QString>

#include <exception>
#include <string>

// A file name as the core opens it, and back.
std::string LocalPath(const QString &fileName);
QString FileNameFromLocal(const std::string &path);

// An error's message as a message box shows it (inside the catalogue text of the box), in the
// interface language: the English catalogue gives the core's own text.
QString ErrorText(const std::exception &error);

// A password typed into a Qt field, as the core takes it: UTF-8, the temporary bytes wiped.
TSecret SecretFromText(const QString &password);
