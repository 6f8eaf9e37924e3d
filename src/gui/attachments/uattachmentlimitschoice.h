#pragma once
// The attachment part of the settings window: how large one attachment may be and how large all
// of a notebook's attachments may be together, in MiB (uattachment.h, TAttachmentLimits).

#include <QWidget>

class QSpinBox;

class TAttachmentLimitsChoice : public QWidget {
  Q_OBJECT
public:
  explicit TAttachmentLimitsChoice(QWidget *parent);

  // Shows the limits in force.
  void Load();
  // Stores the limits shown when they differ from those in force: until the user picks, the
  // settings file keeps following the defaults.
  void Store();

  QSpinBox *FileSpin() const { return FFile; }
  QSpinBox *NotebookSpin() const { return FNotebook; }

private:
  QSpinBox *FFile, *FNotebook;
};
