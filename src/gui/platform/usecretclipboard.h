#pragma once
// Puts a secret (a generated password) on the clipboard, or in the X selection, and takes it off
// again: after a delay, and when the program ends, in both cases only while the clipboard (or the
// selection) still holds this copy, so whatever the user copied since stays. The copy carries the
// hint that keeps it out of clipboard managers' history. One object serves the whole program, so a
// copy made in a window that has long been closed is still taken off at the end.

#include <QByteArray>
#include <QClipboard>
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

  // Copies text to the clipboard or the selection (mode); after clearAfter (zero or less: never)
  // every copy made here is taken off again. A new copy replaces the last one, whose timer no
  // longer applies.
  void Copy(const QString &text, std::chrono::milliseconds clearAfter,
            QClipboard::Mode mode = QClipboard::Clipboard);
  // Takes the copies off now where the clipboard and the selection still hold them; forgets them
  // either way.
  void Forget();
  // Whether a copy is waiting to be taken off, and whether a timer will do it.
  bool Pending() const { return !FToken.isEmpty() || !FSelectionToken.isEmpty(); }
  bool ClearScheduled() const { return FTimer.isActive(); }
  // Whether the clipboard (or the selection) holds the last copy made here.
  bool ClipboardHoldsCopy(QClipboard::Mode mode = QClipboard::Clipboard) const;

private:
  QByteArray &TokenOf(QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? FSelectionToken : FToken;
  }
  QTimer FTimer;
  // Mark our copies; empty when nothing is pending there.
  QByteArray FToken;          // on the clipboard
  QByteArray FSelectionToken; // in the X selection
};
