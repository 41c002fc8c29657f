#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace qbtest {

/// The texts as standard strings, so that a failed comparison prints them.
inline std::vector<std::string> strings(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

/// Each named, filed item as "name@folder", in list order.
template <class T> std::vector<std::string> placed(const std::vector<T>& items)
{
    std::vector<std::string> out;
    for (const T& item : items)
        out.push_back((item.name + QLatin1Char('@') + item.folder).toStdString());
    return out;
}

} // namespace qbtest
