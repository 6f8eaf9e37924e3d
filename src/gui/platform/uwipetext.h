#pragma once
// Wiping Qt strings that held a secret (a password typed into a prompt), so that no copy is left
// behind when they go. Qt shares string buffers between copies; a buffer is overwritten in place
// only where every holder is ours to wipe.

#include <QByteArray>
#include <QString>

class QLineEdit;

// Overwrites text's buffer (its whole allocation, not only the characters in use) when no other
// string shares it, then empties text. A shared buffer is left to its other holders.
void WipeText(QString &text);
void WipeText(QByteArray &bytes);

// A copy of text in a buffer of its own, which WipeText can then overwrite without touching text.
QString DetachedCopy(const QString &text);

// Overwrites the field's text where the field keeps it (the text and the copy laid out on screen)
// and empties the field, which also drops its undo steps.
void WipeLineEdit(QLineEdit *edit);

// Wipes a string when the scope ends, also on an exception.
class TWipeTextOnExit {
public:
  explicit TWipeTextOnExit(QString &text) : FText(text) {}
  ~TWipeTextOnExit() { WipeText(FText); }
  TWipeTextOnExit(const TWipeTextOnExit &) = delete;
  TWipeTextOnExit &operator=(const TWipeTextOnExit &) = delete;

private:
  QString &FText;
};
