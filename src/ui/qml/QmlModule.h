#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;

namespace qb::qmlModule {

/// The address of one of the interface's QML files, e.g. "OverlayView.qml", in the
/// "Quillbarrow" module they are compiled into.
[[nodiscard]] QUrl file(const QString& name);

/// Makes the module and its C++ types known to an engine, so QML loaded by address, or written
/// by a test, can `import Quillbarrow`. Safe to call more than once.
void prepare(QQmlEngine& engine);

} // namespace qb::qmlModule
