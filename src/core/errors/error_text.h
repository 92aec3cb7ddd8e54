#pragma once

#include <QString>

#include <exception>

namespace kestrevan {

// The text form of a caught error, as reports and logs show it: an AppException's own text form,
// another exception's what(), or a fixed text for a value that is not an exception.
QString errorText(const std::exception &error);
QString errorText(const std::exception_ptr &error);

} // namespace kestrevan
