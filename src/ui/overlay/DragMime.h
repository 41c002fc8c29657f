#pragma once

#include "models/OverlayDrag.h"

#include <QMimeData>

#include <memory>

namespace qb {

class ImageStore;

/// What a dragged row offers the application it is dropped on: the richest shape first, then
/// plain text, and links and files as a URI list; an image as its stored bytes, a PNG beside any
/// other kind, and its file. Nothing (null) when there is nothing left to drag: an image whose
/// file is gone, or files that have all gone. Made when the drag starts; the image file is read
/// then. Main thread only.
[[nodiscard]] std::unique_ptr<QMimeData> dragMimeData(const DragPayload& payload, const ImageStore& images);

} // namespace qb
