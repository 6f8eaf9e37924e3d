#include "gui/preview/upreviewimages.h"

#include "core/security/uwipe.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// The pictures kept, finished, at once.
constexpr std::size_t KeptImages = 8;
// How long the width has to stay before pictures are made again at it.
constexpr int RescalePauseMs = 150;

// The size a picture of size takes at most width wide, in proportion.
QSize ScaledSize(QSize size, int width) {
  if (size.width() <= width)
    return size;
  return QSize(width, std::max(1, int(qint64(size.height()) * width / size.width())));
}

// Reads and scales the picture on a worker thread; the bytes are wiped before they go.
TPreviewImages::TPicture Decode(QByteArray bytes, int width) {
  QImage image;
  QSize size;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    size = reader.size();
    if (size.isValid() && size.width() > width)
      reader.setScaledSize(ScaledSize(size, width));
    image = reader.read();
  }
  SecureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
  if (!image.isNull() && image.width() > width) // a reader that ignored the scaled size
    image = image.scaled(ScaledSize(image.size(), width), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  return {image, size.isValid() ? size : image.size()};
}

} // namespace

TPreviewImages::TPreviewImages(QObject *parent) : QObject(parent), FRescaleTimer(new QTimer(this)) {
  FRescaleTimer->setSingleShot(true);
  FRescaleTimer->setInterval(RescalePauseMs);
  connect(FRescaleTimer, &QTimer::timeout, this, [this] {
    std::vector<TRescale> due;
    due.swap(FRescale);
    for (TRescale &rescale : due) {
      const TDone *done = FindDone(rescale.Key);
      if (FindJob(rescale.Key) || !done)
        continue;
      Start(rescale.Key, rescale.Width, rescale.Copy(),
            done->Image.width() <= rescale.Width ? done->Image
                                                 : done->Image.scaledToWidth(rescale.Width));
    }
  });
}

TPreviewImages::~TPreviewImages() = default;

const TPreviewImages::TDone *TPreviewImages::FindDone(TKey key) const {
  const auto found =
      std::find_if(FDone.begin(), FDone.end(), [&](const TDone &done) { return done.Key == key; });
  return found == FDone.end() ? nullptr : &*found;
}

TPreviewImages::TJob *TPreviewImages::FindJob(TKey key) {
  const auto found =
      std::find_if(FJobs.begin(), FJobs.end(), [&](const TJob &job) { return job.Key == key; });
  return found == FJobs.end() ? nullptr : &*found;
}

QImage TPreviewImages::Get(TKey key, int width, const std::function<QByteArray()> &copy) {
  const TDone *done = FindDone(key);
  if (done && done->Image.isNull())
    return QImage(); // no picture after all: asked once
  if (done && done->Image.width() == ScaledSize(done->OwnSize, width).width())
    return done->Image;
  if (TJob *job = FindJob(key))
    return job->StandIn;
  if (done) {
    // Resized: the picture as it is, scaled quickly, until the width has settled.
    const auto pending = std::find_if(FRescale.begin(), FRescale.end(),
                                      [&](const TRescale &rescale) { return rescale.Key == key; });
    if (pending == FRescale.end())
      FRescale.push_back({key, width, copy});
    else
      pending->Width = width;
    FRescaleTimer->start();
    return done->Image.width() <= width ? done->Image : done->Image.scaledToWidth(width);
  }
  QByteArray bytes = copy();
  QSize size;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    size = QImageReader(&buffer).size(); // the header only
  }
  if (!size.isValid()) {
    SecureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return QImage();
  }
  QImage standIn(ScaledSize(size, width), QImage::Format_ARGB32_Premultiplied);
  standIn.fill(QColor(128, 128, 128, 48));
  Start(key, width, std::move(bytes), standIn);
  return standIn;
}

void TPreviewImages::Start(TKey key, int width, QByteArray bytes, QImage standIn) {
  FJobs.push_back({key, std::move(standIn)});
  auto *watcher = new QFutureWatcher<TPicture>(this);
  connect(watcher, &QFutureWatcher<TPicture>::finished, this, [this, watcher, key] {
    const TPicture picture = watcher->result();
    watcher->deleteLater();
    Finished(key, picture);
  });
  watcher->setFuture(QtConcurrent::run(Decode, std::move(bytes), width));
}

void TPreviewImages::Finished(TKey key, const TPicture &picture) {
  FJobs.erase(
      std::remove_if(FJobs.begin(), FJobs.end(), [&](const TJob &job) { return job.Key == key; }),
      FJobs.end());
  FDone.erase(std::remove_if(FDone.begin(), FDone.end(),
                             [&](const TDone &done) { return done.Key == key; }),
              FDone.end());
  // A failure is kept too, so that laying the text out again does not try once more.
  if (FDone.size() >= KeptImages)
    FDone.erase(FDone.begin());
  FDone.push_back({key, picture.OwnSize, picture.Image});
  emit Ready();
}

void TPreviewImages::Clear() {
  FDone.clear();
  FRescale.clear();
}
