/*
 * Converts records and their field values to QVariant by recursion over their static types.
 * toVariant picks the Converter for a type; the specialisations unwrap an optional or a list and
 * call toVariant again, until the primary template meets a record, an enum or a plain value.
 * Because of this loop, toVariant is declared ahead of the converters and defined after them.
 */
#pragma once

#include "store/record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillora {

// The QML face of a value record: a map keyed by its field names, lists as lists,
// an absent optional as null. Views read records through this and never write them.
template <typename T>
QVariant toVariant(const T &value);

namespace recordvariantdetail {

template <typename T>
struct Converter {
    static QVariant convert(const T &value)
    {
        if constexpr (Record<T>) {
            QVariantMap map;
            recorddetail::eachField<T>([&](const auto &f) {
                map.insert(QString::fromUtf8(f.name.data(), qsizetype(f.name.size())), toVariant(value.*(f.member)));
                // True keeps the walk going, so an absent optional still gets its key, with a null
                // value.
                return true;
            });
            return map;
        } else if constexpr (RawStringEnum<T>) {
            return rawString(value);
        } else {
            // The condition depends on T, so it fires only for a type that reaches this branch; a
            // plain int field, for one, does not compile.
            static_assert(std::is_same_v<T, QString> || std::is_same_v<T, double> || std::is_same_v<T, std::int64_t>
                              || std::is_same_v<T, bool> || std::is_same_v<T, QByteArray>,
                          "a field type with no QML form");
            return QVariant::fromValue(value);
        }
    }
};

template <typename T>
struct Converter<std::optional<T>> {
    // The invalid QVariant is what fromVariant reads back as an empty optional.
    static QVariant convert(const std::optional<T> &value) { return value ? toVariant(*value) : QVariant(); }
};

template <typename T>
struct Converter<std::vector<T>> {
    static QVariant convert(const std::vector<T> &values)
    {
        QVariantList list;
        list.reserve(qsizetype(values.size()));
        // An element that is itself a list is appended as one QVariant, so nesting is kept.
        for (const T &value : values)
            list.append(toVariant(value));
        return list;
    }
};

template <typename T>
struct Converter<QList<T>> {
    static QVariant convert(const QList<T> &values)
    {
        QVariantList list;
        list.reserve(values.size());
        for (const T &value : values)
            list.append(toVariant(value));
        return list;
    }
};

} // namespace recordvariantdetail

template <typename T>
QVariant toVariant(const T &value)
{
    return recordvariantdetail::Converter<T>::convert(value);
}

} // namespace quillora
