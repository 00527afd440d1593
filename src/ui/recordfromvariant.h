#pragma once

#include "store/record.h"
#include "ui/recordvariant.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillora {

// The way back from toVariant: a record from the map a view was handed, as when a
// window passes a brief it holds in its QML form to a C++ presenter. None when the
// value is not of that form (a missing required field, a list that is not a list).
template <typename T>
std::optional<T> fromVariant(const QVariant &value);

namespace recordvariantdetail {

template <typename T>
struct Reader {
    static std::optional<T> read(const QVariant &value)
    {
        if constexpr (Record<T>) {
            if (value.typeId() != QMetaType::QVariantMap)
                return std::nullopt;
            const QVariantMap map = value.toMap();
            T record{};
            const bool ok = recorddetail::eachField<T>([&](const auto &f) {
                using Value = typename std::decay_t<decltype(f)>::ValueType;
                const auto found = map.constFind(QString::fromUtf8(f.name.data(), qsizetype(f.name.size())));
                std::optional<Value> decoded = fromVariant<Value>(found == map.constEnd() ? QVariant() : *found);
                if (!decoded)
                    return false;
                record.*(f.member) = std::move(*decoded);
                return true;
            });
            return ok ? std::optional<T>(std::move(record)) : std::nullopt;
        } else if constexpr (RawStringEnum<T>) {
            return value.typeId() == QMetaType::QString ? fromRawString<T>(value.toString()) : std::nullopt;
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>) {
            if (value.typeId() != QMetaType::fromType<T>().id())
                return std::nullopt;
            return value.value<T>();
        } else {
            static_assert(std::is_same_v<T, double> || std::is_same_v<T, std::int64_t>, "a field type with no QML form");
            // QML may hand a whole number back as an int, or one with a fraction as a double.
            if (!value.isValid() || value.isNull() || !value.canConvert<T>() || value.typeId() == QMetaType::QString)
                return std::nullopt;
            return value.value<T>();
        }
    }
};

template <typename T>
struct Reader<std::optional<T>> {
    static std::optional<std::optional<T>> read(const QVariant &value)
    {
        if (!value.isValid() || value.isNull())
            return std::optional<T>();
        std::optional<T> present = fromVariant<T>(value);
        if (!present)
            return std::nullopt;
        return present;
    }
};

template <typename List>
std::optional<List> readList(const QVariant &value)
{
    if (!value.canConvert<QVariantList>() || value.typeId() == QMetaType::QString)
        return std::nullopt;
    List list;
    for (const QVariant &element : value.toList()) {
        auto decoded = fromVariant<typename List::value_type>(element);
        if (!decoded)
            return std::nullopt;
        list.push_back(std::move(*decoded));
    }
    return list;
}

template <typename T>
struct Reader<std::vector<T>> {
    static std::optional<std::vector<T>> read(const QVariant &value) { return readList<std::vector<T>>(value); }
};

template <typename T>
struct Reader<QList<T>> {
    static std::optional<QList<T>> read(const QVariant &value) { return readList<QList<T>>(value); }
};

} // namespace recordvariantdetail

template <typename T>
std::optional<T> fromVariant(const QVariant &value)
{
    return recordvariantdetail::Reader<T>::read(value);
}

} // namespace quillora
