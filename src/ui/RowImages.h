#pragma once

#include <QImage>
#include <QVariantMap>

class QQmlEngine;

namespace qb {

class ImageStore;

/// The pieces the overlay rows' QML needs from C++: the image addresses of RowValues
/// ("image://thumbnail/…", "image://appicon/…", "image://fileicon/…"), the row types of
/// "Quillbarrow.Rows" 1.0, and the drag picture.
namespace rowImages {

/// Adds the image providers to the engine and registers the types. `images` serves the
/// thumbnails and must outlive the engine; without it every thumbnail is the placeholder.
void install(QQmlEngine& engine, ImageStore* images);

/// A picture of the row as RowContent draws it, unselected, in the paper theme, `width` wide and
/// as tall as the row needs; empty when it cannot be drawn.
[[nodiscard]] QImage picture(QQmlEngine& engine, const QVariantMap& row, int index, qreal width);

} // namespace rowImages

} // namespace qb
