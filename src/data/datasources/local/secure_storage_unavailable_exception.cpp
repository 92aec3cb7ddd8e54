/*
 * Serves one static UTF-8 text through both message() and what(), so the two cannot differ and the
 * pointer from what() outlives the exception object.
 */
#include "data/datasources/local/secure_storage_unavailable_exception.h"

namespace kestrevan {

namespace {

constexpr char kMessage[] =
    "Couldn't save your sign-in securely: the system credential store is unavailable. Restart the app and "
    "try "
    "again; on Linux, make sure a keyring service (GNOME Keyring or KWallet) is running.";

} // namespace

QString SecureStorageUnavailableException::message()
{
    return QString::fromUtf8(kMessage);
}

const char *SecureStorageUnavailableException::what() const noexcept
{
    return kMessage;
}

} // namespace kestrevan
