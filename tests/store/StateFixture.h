#pragma once

#include "store/AppState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace qbtest {

/// A state of its own over a temporary data folder, on a clock the test moves.
class StateTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QDateTime clock{QDate(2026, 3, 10), QTime(12, 0), Qt::UTC};
    std::unique_ptr<qb::AppState> state = makeState();

    [[nodiscard]] std::unique_ptr<qb::AppState> makeState()
    {
        return std::make_unique<qb::AppState>(qb::AppState::Environment{
            .dataFolder = folder.path(), .clock = [this] { return clock; }, .timeZone = QTimeZone::utc()});
    }

    void advance(qint64 seconds) { clock = clock.addSecs(seconds); }
    [[nodiscard]] QDateTime ago(qint64 seconds) const { return clock.addSecs(-seconds); }

    [[nodiscard]] static qb::Entry textEntry(const QString& text, const QDateTime& date,
                                             std::optional<QDateTime> pinnedAt = std::nullopt)
    {
        return qb::Entry{.pinnedAt = pinnedAt, .versions = {qb::EntryVersion{.value = text, .date = date}}};
    }

    [[nodiscard]] static qb::Entry imageEntry(const qb::StoredImage& image, const QDateTime& date,
                                              std::optional<QDateTime> pinnedAt = std::nullopt)
    {
        return qb::Entry{.pinnedAt = pinnedAt, .versions = {qb::EntryVersion{.date = date, .image = image}}};
    }

    /// Stores a small distinct image file in the state's image folder.
    [[nodiscard]] qb::StoredImage storedImage(int seed)
    {
        const auto image = state->imageStore().store(QByteArray("image bytes ") + QByteArray::number(seed),
                                                     QStringLiteral("public.png"));
        EXPECT_TRUE(image.has_value());
        return image.value_or(qb::StoredImage{});
    }

    /// The image files once every sweep asked for so far has run: a sweep waits for the
    /// history's write on its thread, whose word back comes as a queued call.
    [[nodiscard]] QStringList sweptImageFiles() const
    {
        qb::StateFiles::historyWriteQueue().drain();
        QCoreApplication::sendPostedEvents();
        return imageFiles();
    }

    [[nodiscard]] QStringList imageFiles() const
    {
        return QDir(state->imageStore().directory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    /// The newest values, top first.
    [[nodiscard]] QStringList texts() const
    {
        QStringList values;
        for (const qb::Entry& entry : state->history())
            values.append(entry.value());
        return values;
    }

    void reviewRetention(qb::Retention retention)
    {
        qb::Settings settings = state->settings();
        settings.retention = retention;
        settings.hasReviewedRetention = true;
        state->setSettings(settings);
    }
};

} // namespace qbtest
