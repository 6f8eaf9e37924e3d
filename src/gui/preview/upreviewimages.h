#pragma once
// TPreviewImages: the pictures the preview shows, decoded and scaled down to its width on a worker
// thread, so that a large picture never holds up the window. Until a picture is ready the preview
// gets a stand-in of the size it will have (a plain box, or the picture as it was at another
// width); Ready tells when to lay the text out again. When the width changes (the preview is
// resized), the pictures are made anew at the new width once it has stayed a moment.
//
// A picture is known by the bytes it comes from (where they lie and how many there are); the
// latest few are kept, so typing, which renders the text anew, decodes nothing again.

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <functional>
#include <vector>

class QTimer;

class TPreviewImages : public QObject {
  Q_OBJECT
public:
  explicit TPreviewImages(QObject *parent = nullptr);
  ~TPreviewImages() override;

  struct TKey {
    const void *Bytes = nullptr;
    qsizetype Size = 0;
    bool operator==(const TKey &) const = default;
  };
  // The picture of key scaled down to at most width: the finished one, or a stand-in while it is
  // made; null when the bytes are no picture. copy gives the bytes when they have to be read: a
  // copy of the caller's own, which this wipes when done with it.
  QImage Get(TKey key, int width, const std::function<QByteArray()> &copy);
  // Whether a picture is being made now.
  bool Loading() const { return !FJobs.empty() || !FRescale.empty(); }
  // Drops the finished pictures (another entry is shown). Pictures being made still arrive.
  void Clear();

  // A picture as made: scaled, with the size it has of its own.
  struct TPicture {
    QImage Image;
    QSize OwnSize;
  };

signals:
  // A picture finished: the text is to be laid out again.
  void Ready();

private:
  struct TDone {
    TKey Key;
    QSize OwnSize;
    QImage Image;
  };
  struct TJob {
    TKey Key;
    QImage StandIn;
  };
  void Start(TKey key, int width, QByteArray bytes, QImage standIn);
  void Finished(TKey key, const TPicture &picture);
  const TDone *FindDone(TKey key) const;
  TJob *FindJob(TKey key);

  std::vector<TDone> FDone;
  std::vector<TJob> FJobs;
  // Pictures to make again at a new width once resizing pauses, with the bytes they need.
  struct TRescale {
    TKey Key;
    int Width;
    std::function<QByteArray()> Copy;
  };
  std::vector<TRescale> FRescale;
  QTimer *FRescaleTimer;
};
