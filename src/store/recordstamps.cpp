/*
 * Supplies record ids and times; Qt prints UUIDs in lower case, hence the upper-casing.
 */
#include "store/recordstamps.h"

#include <QDateTime>
#include <QUuid>

namespace quillora {

QString newRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

std::int64_t nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace quillora
