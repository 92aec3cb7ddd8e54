#pragma once

#include <QString>

#include <stdexcept>

namespace kestrevan {

// A present JSON value had the wrong type for a strict reader (or a lookup). The whole document
// read fails; callers treat the document as unusable.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A JSON document did not have the overall shape its reader needs.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace kestrevan
