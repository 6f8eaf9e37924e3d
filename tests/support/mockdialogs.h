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
  // Expectations name the five parts that the windows using this mock vary; the default button
  // (always Yes in their boxes) is not part of them. Through IDialogSeam the box takes the
  // interface's default; here the five-part form is the mocked one.
  MOCK_METHOD(TMsgAnswer, MessageBox,
              (QWidget *, TMsgKind, const QString &, const QString &, TMsgButtons));
  TMsgAnswer MessageBox(QWidget *parent, TMsgKind kind, const QString &title, const QString &text,
                        TMsgButtons buttons, TMsgDefault) override {
    return MessageBox(parent, kind, title, text, buttons);
  }
  MOCK_METHOD(bool, AskText,
              (QWidget *, const QString &, const QString &, const QString &, QString &),
              (override));
  MOCK_METHOD(bool, OpenFileName, (QWidget *, const TFileDialogOptions &, QString &), (override));
  MOCK_METHOD(bool, SaveFileName, (QWidget *, const TFileDialogOptions &, QString &), (override));
  MOCK_METHOD(bool, AskPassword,
              (QWidget *, const QString &, const QString &, QString &, const QString &,
               const QString &),
              (override));
  MOCK_METHOD(bool, AskNewPassword, (QWidget *, const QString &, QString &), (override));
  MOCK_METHOD(int, AskChoice,
              (QWidget *, TMsgKind, const QString &, const QString &, const QStringList &, int,
               int),
              (override));
  MOCK_METHOD(bool, ChooseItem,
              (QWidget *, const QString &, const QString &, const QStringList &, int &),
              (override));
  MOCK_METHOD(void, OpenUrl, (QWidget *, const QUrl &), (override));
};
