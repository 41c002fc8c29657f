#pragma once

#include "platform/TextRecognizer.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>

namespace qb {

/// Answers every image with the same text, on a later turn of the main thread, and keeps what
/// it was asked to read.
class MemoryTextRecognizer : public TextRecognizer {
public:
    void read(const QByteArray& bytes, std::function<void(const Text& text)> completion) override
    {
        reads.append(bytes);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [completion = std::move(completion), text = text] { completion(text); },
            Qt::QueuedConnection);
    }

    /// What every image reads as.
    Text text = QString();
    /// The bytes of every read, in order.
    QList<QByteArray> reads;
};

} // namespace qb
