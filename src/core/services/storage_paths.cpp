/*
 * Looks up Qt's per-user application data folder afresh on each call.
 */
#include "core/services/storage_paths.h"

#include <QStandardPaths>

namespace kestrevan {

QString applicationSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace kestrevan
