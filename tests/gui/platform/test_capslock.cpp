/*
 * Checks the caps lock state worked out from a single key press.
 */
#include "gui/platform/ucapslock.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

TEST(CapsLock, GuessedFromATypedLetterAndItsShiftState) {
  struct TCase {
    const char *Text;
    Qt::KeyboardModifiers Modifiers;
    TCapsLockState Expected;
  };
  // Letter case that matches Shift means off; a capital without Shift, or a small letter with it,
  // means on. A digit or empty text has no case to judge by.
  const TCase cases[] = {
      {"a", Qt::NoModifier, TCapsLockState::Off},
      {"A", Qt::ShiftModifier, TCapsLockState::Off},
      {"A", Qt::NoModifier, TCapsLockState::On},
      {"\u00e4", Qt::ShiftModifier, TCapsLockState::On},
      {"1", Qt::NoModifier, TCapsLockState::Unknown},
      {"", Qt::NoModifier, TCapsLockState::Unknown},
  };
  for (const TCase &c : cases) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, c.Modifiers, QString::fromUtf8(c.Text));
    EXPECT_EQ(CapsLockFromKey(event), c.Expected) << c.Text;
  }
}

} // namespace
