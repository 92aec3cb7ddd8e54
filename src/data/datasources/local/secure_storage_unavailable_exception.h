#pragma once

#include <QString>

#include <exception>

namespace kestrevan {

// The keychain refused to store a sign-in. Its text is what the sign-in screen shows.
class SecureStorageUnavailableException : public std::exception {
public:
    static QString message();
    const char *what() const noexcept override;
};

} // namespace kestrevan
