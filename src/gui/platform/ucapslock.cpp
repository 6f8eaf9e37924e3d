#include "gui/platform/ucapslock.h"

#include "gui/i18n/umessagesqt.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

TCapsLockState CapsLockFromKey(const QKeyEvent &event) {
  const QString text = event.text();
  if (text.size() != 1 || !text[0].isLetter() || text[0].toUpper() == text[0].toLower())
    return TCapsLockState::Unknown;
  const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
  return text[0].isUpper() != shift ? TCapsLockState::On : TCapsLockState::Off;
}

TCapsLockWatch::TCapsLockWatch(QDialog *dialog, QLabel *label) : QObject(dialog), FLabel(label) {
  FLabel->setText(TranslateQ("password.capslock"));
  FLabel->hide();
  dialog->installEventFilter(this);
}

void TCapsLockWatch::Watch(QWidget *edit) {
  edit->installEventFilter(this);
}

void TCapsLockWatch::Refresh() {
  Apply(QueryCapsLock());
}

void TCapsLockWatch::Apply(TCapsLockState state) {
  // Unknown leaves the last answer standing, so a guess from typing is not wiped out.
  if (state == TCapsLockState::Unknown)
    return;
  FLabel->setVisible(state == TCapsLockState::On);
  FKnown = true;
}

bool TCapsLockWatch::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::WindowActivate:
    // Caps Lock may have been toggled while another window had the focus.
    Refresh();
    break;
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    // A key the field ignores travels on to the dialog; count it once.
    if (watched == parent())
      break;
    const auto *key = static_cast<QKeyEvent *>(event);
    TCapsLockState state = QueryCapsLock();
    if (state == TCapsLockState::Unknown && event->type() == QEvent::KeyPress) {
      if (key->key() == Qt::Key_CapsLock) {
        // Without the platform's word, only a state already guessed can be flipped.
        if (FKnown && !key->isAutoRepeat())
          state = FLabel->isHidden() ? TCapsLockState::On : TCapsLockState::Off;
      } else
        state = CapsLockFromKey(*key);
    }
    Apply(state);
    break;
  }
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

// Kept last: the X11 headers define macros (None, Bool, KeyPress, ...) that clash with Qt names.
#ifdef HUSHLEAF_HAVE_XKB
#include <X11/XKBlib.h>
#endif

TCapsLockState QueryCapsLock() {
#ifdef HUSHLEAF_HAVE_XKB
  if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    if (Display *display = x11->display()) {
      XkbStateRec state;
      if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        return (state.locked_mods & LockMask) ? TCapsLockState::On : TCapsLockState::Off;
    }
  }
#endif
  return TCapsLockState::Unknown;
}
