#pragma once
// A GoogleMock dialog seam, for tests that state exactly which boxes a window shows.

#include "gui/dialogs/udialogseam.h"

#include <QString>
#include <QUrl>
#include <gmock/gmock.h>

#include <ostream>

// Lets GoogleTest print QStrings in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

class TMockSeam : public IDialogSeam {
public:
  MOCK_METHOD(TMsgAnswer, MessageBox,
              (QWidget *, TMsgKind, const QString &, const QString &, TMsgButtons), (override));
  MOCK_METHOD(bool, AskText,
              (QWidget *, const QString &, const QString &, const QString &, QString &),
              (override));
  MOCK_METHOD(bool, OpenFileName, (QWidget *, const TFileDialogOptions &, QString &), (override));
  MOCK_METHOD(bool, SaveFileName, (QWidget *, const TFileDialogOptions &, QString &), (override));
  MOCK_METHOD(bool, AskPassword, (QWidget *, const QString &, const QString &, QString &),
              (override));
  MOCK_METHOD(bool, AskNewPassword, (QWidget *, const QString &, QString &), (override));
  MOCK_METHOD(void, OpenUrl, (QWidget *, const QUrl &), (override));
};
