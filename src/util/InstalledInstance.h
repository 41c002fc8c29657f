#pragma once

#include <QtGlobal>

#include <memory>

namespace qb {

/// Keeps the one instance of `T` that the application installs at start-up (tests install
/// their own), behind `T::shared()`.
template <class T> class InstalledInstance {
public:
    /// The installed instance; `typeName` names `T` in the message of a use before installing.
    [[nodiscard]] static T& get(const char* typeName)
    {
        if (!slot())
            qFatal("%s::shared() was used before the application installed it", typeName);
        return *slot();
    }
    static void install(std::unique_ptr<T> instance) { slot() = std::move(instance); }

private:
    static std::unique_ptr<T>& slot()
    {
        static std::unique_ptr<T> instance;
        return instance;
    }
};

} // namespace qb
