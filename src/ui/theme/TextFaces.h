#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace qb {

/// Which weight a text can be drawn in. A lighter or heavier face of a family often covers
/// fewer scripts than its regular one, and the fallback never looks in the same family again,
/// so what the user typed would draw as boxes: such a text takes the regular face instead. QML
/// reaches it as the singleton `TextFaces`. Main thread only.
class TextFaces : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// `weight` (a `QFont::Weight`) when the family at that weight, with its fallbacks, draws
    /// every character of `text`; the regular weight otherwise. The family is the desktop's
    /// when none is given.
    Q_INVOKABLE int weightFor(const QString& text, int weight, const QString& family = {}) const;
};

} // namespace qb
