#pragma once

#include <QString>

namespace kestrevan {

// Qt's per-user application data folder, which is what the host's standard-directories service
// answers here. Services are handed the host's answer by the composition root; this is for code
// the root does not reach. Creates nothing; empty when the system has no such folder.
QString applicationSupportDirectory();

} // namespace kestrevan
