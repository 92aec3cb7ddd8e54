#pragma once

#include <QString>

// The entries of a navigation's extra data that routes hand on to their screens.
namespace kestrevan::route_extras {

inline const QString isReconsent = QStringLiteral("isReconsent");
inline const QString viewerUrl = QStringLiteral("viewerUrl");
inline const QString isNoData = QStringLiteral("isNoData");

} // namespace kestrevan::route_extras
