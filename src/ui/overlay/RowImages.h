#pragma once

#include "ui/overlay/RowDragHandle.h"

#include <QImage>
#include <QVariantMap>

#include <memory>

class QQmlEngine;

namespace qb {

class ImageStore;
class Notices;

/// The pieces the overlay rows' QML needs from C++: the image addresses of RowValues
/// ("image://thumbnail/…", "image://appicon/…", "image://fileicon/…"), the "Quillbarrow"
/// module's types, and the drag picture.
namespace rowImages {

/// Adds the image providers to the engine and makes the module known to it. `images` serves the
/// thumbnails and must outlive the engine; without it every thumbnail is the placeholder.
void install(QQmlEngine& engine, ImageStore* images);

/// A picture of the row as RowContent draws it, unselected, in the paper theme, `width` wide and
/// as tall as the row needs; empty when it cannot be drawn.
[[nodiscard]] QImage picture(QQmlEngine& engine, const QVariantMap& row, int index, qreal width);

/// What the drag handles of the engine's rows share: payloads read from `images`, refusals told
/// through `notices`, the drag run by Qt, the picture drawn by `picture`. The engine and the
/// store must outlive the handles.
[[nodiscard]] RowDragHandle::Services dragServices(QQmlEngine& engine, const ImageStore& images,
                                                   std::shared_ptr<Notices> notices);

} // namespace rowImages

} // namespace qb
