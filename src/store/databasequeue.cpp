/*
 * Opens a connection and hands it to a new queue, or returns the connection's error.
 */
#include "store/databasequeue.h"

namespace quillora {

Result<std::unique_ptr<DatabaseQueue>, StoreError> DatabaseQueue::open(const QString &path)
{
    auto connection = Connection::open(path);
    if (!connection)
        return Failure{connection.error()};
    // std::make_unique could not reach the private constructor.
    return std::unique_ptr<DatabaseQueue>(new DatabaseQueue(std::move(*connection)));
}

} // namespace quillora
