#pragma once

#include <QObject>
#include <QString>

namespace kestrevan {

// The sign-in states, in their declared order.
enum class AuthState {
    Unauthenticated,
    Authenticating,
    Authenticated,
    Error,
    Initializing,
    CheckingEligibility,
    Restricted,
};

// What the provider tree and the root view read of the sign-in provider. The sign-in provider
// implements it; tests use a fake. Absent values read as the empty text.
class AuthSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual AuthState state() const = 0;
    virtual QString token() const = 0;
    virtual QString steamId() const = 0;
    // True when the last signup check created the account.
    virtual bool isNewSignup() const = 0;
    // True while the signed-in user must accept changed terms again.
    virtual bool needsReconsent() const { return false; }

signals:
    void changed();
};

} // namespace kestrevan
