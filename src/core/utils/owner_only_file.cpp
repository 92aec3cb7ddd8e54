#include "core/utils/owner_only_file.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace kestrevan {

namespace {

bool narrow(QFileDevice &file)
{
    return ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0;
}

} // namespace

bool openOwnerOnly(QFile &file, QIODevice::OpenMode mode)
{
    return file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner) && narrow(file);
}

bool openOwnerOnly(QSaveFile &file, QIODevice::OpenMode mode)
{
    return file.open(mode) && narrow(file);
}

} // namespace kestrevan
