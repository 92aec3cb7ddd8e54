#pragma once

#include <QString>

namespace kestrevan {

// The sign-in values a provider last received; tells whether an update changes anything.
struct AuthInputs {
    QString token;
    QString steamId;
    bool seen = false;

    // Stores the pair; true when it differs from the one held (or none was held yet).
    bool replace(const QString &newToken, const QString &newSteamId)
    {
        if (seen && newToken == token && newSteamId == steamId)
            return false;
        token = newToken;
        steamId = newSteamId;
        seen = true;
        return true;
    }
};

} // namespace kestrevan
