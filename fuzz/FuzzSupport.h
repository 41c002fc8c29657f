#pragma once
// What the fuzz programs share: turning the fuzzer's bytes into text, and a headless
// application object for the readers that need one.
#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace qb::fuzz {

/// The bytes as UTF-8 text; ill-formed sequences become U+FFFD as they would from a copy.
inline QString text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// A headless application object, made once: the document model behind the HTML reader takes
/// its default font from it.
inline void startHeadlessApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

/// Stops the run where a property the callers rely on does not hold.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace qb::fuzz
