#pragma once

#include <QString>

#include <ostream>

// GoogleTest shows a QString as its text, so a failed comparison of two exports is readable.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
