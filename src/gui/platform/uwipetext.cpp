#include "gui/platform/uwipetext.h"
#include "core/security/uwipe.h"

#include <QLineEdit>

#include <string.h>

namespace {

// The whole allocation behind a string's data: characters in use, the free space before them and
// the capacity after them, where text removed earlier may still lie.
template <class TPointer> void OverwriteAllocation(TPointer &d) {
  if (!d.d_ptr())
    return; // no allocation of its own (empty, or text in the program's read-only data)
  auto *begin = d.data() - d.freeSpaceAtBegin();
  SecureWipe(begin, static_cast<std::size_t>(d.constAllocatedCapacity()) * sizeof(*begin));
}

template <class TString> void WipeUnshared(TString &text) {
  auto &d = text.data_ptr();
  if (d.d_ptr() && !d.isShared())
    OverwriteAllocation(d);
  text.clear();
}

} // namespace

void WipeText(QString &text) {
  WipeUnshared(text);
}

void WipeText(QByteArray &bytes) {
  WipeUnshared(bytes);
}

QString DetachedCopy(const QString &text) {
  return QString(text.constData(), text.size());
}

void WipeLineEdit(QLineEdit *edit) {
  if (!edit)
    return;
  // text() shares the field's own buffer, and displayText() the copy it lays out on screen (the
  // typed characters, while they are shown): overwriting them wipes the field's copies, which
  // nothing else holds.
  QString text = edit->text();
  OverwriteAllocation(text.data_ptr());
  text = QString();
  QString shown = edit->displayText();
  OverwriteAllocation(shown.data_ptr());
  shown = QString();
  edit->setText(QString());
}
