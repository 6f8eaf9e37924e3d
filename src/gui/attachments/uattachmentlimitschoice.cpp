/*
 * Shows the two attachment limits as spin boxes in whole MiB and stores what the user changed.
 * Load must run before Store: Store compares the boxes with the limits then in force, so boxes
 * never filled would pass for the user's choice. The limits are kept in bytes and converted only
 * for display and comparison.
 */
#include "gui/attachments/uattachmentlimitschoice.h"

#include "core/notebook/uattachment.h"
#include "core/notebook/uattachmentlimitsetting.h"
#include "gui/i18n/umessagesqt.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <optional>

namespace {

QSpinBox *LabelledSpin(QWidget *parent, QGridLayout *layout, const char *name, const char *key) {
  // Read before anything is added, so label and box share a new row.
  const int row = layout->rowCount();
  auto *label = new QLabel(TranslateQ(key), parent);
  label->setObjectName(QStringLiteral("Label") + QLatin1String(name));
  auto *spin = new QSpinBox(parent);
  spin->setObjectName(QStringLiteral("Spin") + QLatin1String(name));
  spin->setRange(1, TAttachmentLimits::MaxMegabytes);
  QString accessible = WithoutAccelerator(label->text());
  if (accessible.endsWith(u':'))
    accessible.chop(1);
  spin->setAccessibleName(accessible);
  // The label's accelerator key moves the focus to the box.
  label->setBuddy(spin);
  layout->addWidget(label, row, 0);
  layout->addWidget(spin, row, 1);
  return spin;
}

// Rounds down: 1572864 bytes (1.5 MiB) give 1.
int Megabytes(uint64_t bytes) {
  return static_cast<int>(bytes >> 20);
}

} // namespace

TAttachmentLimitsChoice::TAttachmentLimitsChoice(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AttachmentLimits"));
  auto *layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setVerticalSpacing(4);
  FFile = LabelledSpin(this, layout, "AttachmentFile", "settings.attachment.file");
  FNotebook = LabelledSpin(this, layout, "AttachmentNotebook", "settings.attachment.notebook");
  layout->setColumnStretch(0, 1);
  setLayout(layout);
}

void TAttachmentLimitsChoice::Load() {
  const TAttachmentLimits limits = GetAttachmentLimits();
  FFile->setValue(Megabytes(limits.FileBytes));
  FNotebook->setValue(Megabytes(limits.NotebookBytes));
}

void TAttachmentLimitsChoice::Store() {
  const TAttachmentLimits limits = GetAttachmentLimits();
  const auto changed = [](int shown, uint64_t inForce) {
    // Compared as displayed, so a limit of 1.5 MiB shown as 1 counts as unchanged and is not
    // rewritten as 1 MiB.
    return shown != Megabytes(inForce) ? std::optional<int>(shown) : std::nullopt;
  };
  StoreAttachmentLimitMegabytes(changed(FFile->value(), limits.FileBytes),
                                changed(FNotebook->value(), limits.NotebookBytes));
}
