#pragma once
// Puts a secret (a generated password) on the clipboard and takes it off again: after a delay, and
// when the program ends, in both cases only while the clipboard still holds this copy, so whatever
// the user copied since stays. The copy carries the hint that keeps it out of clipboard managers'
// history. One object serves the whole program, so a copy made in a window that has long been
// closed is still taken off at the end.

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>

class TSecretClipboard : public QObject {
  Q_OBJECT

public:
  // The program's one instance, made on first use and owned by the application object; it takes
  // its copy off the clipboard when the application is about to quit.
  static TSecretClipboard &Instance();

  explicit TSecretClipboard(QObject *parent = nullptr);
  // Takes the copy off, as at the end of the program.
  ~TSecretClipboard() override;

  // Copies text; after clearAfter (zero or less: never) it is taken off again. A new copy
  // replaces the last one, whose timer no longer applies.
  void Copy(const QString &text, std::chrono::milliseconds clearAfter);
  // Takes the copy off now if the clipboard still holds it; forgets it either way.
  void Forget();
  // Whether a copy is waiting to be taken off, and whether a timer will do it.
  bool Pending() const { return !FToken.isEmpty(); }
  bool ClearScheduled() const { return FTimer.isActive(); }
  // Whether the clipboard holds the last copy made here.
  bool ClipboardHoldsCopy() const;

private:
  QTimer FTimer;
  QByteArray FToken; // marks our copy on the clipboard; empty when nothing is pending
};
