#include "gui/platform/usecretclipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>

namespace {

// Our mark on a copy: a random token under a format of our own. Comparing tokens, not texts, means
// no second copy of the secret is kept to compare with.
const QString TokenFormat = QStringLiteral("application/x-hushleaf-copy-id");

} // namespace

TSecretClipboard &TSecretClipboard::Instance() {
  static QPointer<TSecretClipboard> instance;
  if (!instance) {
    instance = new TSecretClipboard(QCoreApplication::instance());
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, instance.data(),
            &TSecretClipboard::Forget);
  }
  return *instance;
}

TSecretClipboard::TSecretClipboard(QObject *parent) : QObject(parent) {
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, &TSecretClipboard::Forget);
}

TSecretClipboard::~TSecretClipboard() {
  // While the application object itself goes, its clipboard may already be gone.
  if (!QCoreApplication::closingDown())
    Forget();
}

void TSecretClipboard::Copy(const QString &text, std::chrono::milliseconds clearAfter,
                            QClipboard::Mode mode) {
  FTimer.stop();
  QByteArray token(16, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(token.data()), 4);
  auto *mime = new QMimeData;
  mime->setText(text);
  // Tells clipboard managers (Klipper and others) not to keep the password in their history.
  mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
  mime->setData(TokenFormat, token);
  // Marked first: the change this announces is then already known as ours.
  TokenOf(mode) = token;
  QGuiApplication::clipboard()->setMimeData(mime, mode);
  if (clearAfter.count() > 0)
    FTimer.start(clearAfter);
}

bool TSecretClipboard::ClipboardHoldsCopy(QClipboard::Mode mode) const {
  const QByteArray &token = mode == QClipboard::Selection ? FSelectionToken : FToken;
  if (token.isEmpty())
    return false;
  const QMimeData *mime = QGuiApplication::clipboard()->mimeData(mode);
  return mime && mime->hasFormat(TokenFormat) && mime->data(TokenFormat) == token;
}

void TSecretClipboard::Forget() {
  FTimer.stop();
  for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    if (ClipboardHoldsCopy(mode))
      QGuiApplication::clipboard()->clear(mode);
    TokenOf(mode).clear();
  }
}
