#pragma once
// Storing the attachment size limits (TAttachmentLimits in uattachment.h, read by
// GetAttachmentLimits) as the settings window does: each given number of MiB under its key, the
// others left as they are.

#include <optional>

void StoreAttachmentLimitMegabytes(std::optional<int> fileMegabytes,
                                   std::optional<int> notebookMegabytes);
