#pragma once

#include <QString>

namespace kestrevan {

// A route or request path as a stable key: cut at the first "?" or "#"; every segment of decimal
// digits only, or of 20 or more characters made only of hexadecimal digits and "-", becomes
// ":id"; empty segments stay; an empty result is "/".
QString normalizeRoute(const QString &path);

} // namespace kestrevan
