/*
 * Asks QStandardPaths anew on each call and keeps no path of its own.
 */
#include "app/standard_directories_impl.h"

#include <QStandardPaths>

namespace kestrevan::host {

QString StandardDirectoriesImpl::applicationSupportDirectory() const
{
    // The path ends in the application name, so configureApplication must run first; the folder is
    // not created here and may not exist yet.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StandardDirectoriesImpl::cachesDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString StandardDirectoriesImpl::documentsDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardDirectoriesImpl::temporaryDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

} // namespace kestrevan::host
