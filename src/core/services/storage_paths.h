#pragma once

#include <QString>

namespace kestrevan {

// The application-support directory: the platform's answer when the host registered its
// standard-directories service, otherwise Qt's per-user application data folder. Creates nothing;
// empty when the system has no such folder.
QString applicationSupportDirectory();

} // namespace kestrevan
