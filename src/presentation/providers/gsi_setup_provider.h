#pragma once

#include "presentation/providers/change_notifier.h"

namespace kestrevan {

// The set-up states, in their declared order.
enum class GsiSetupState { Initial, PermissionRequired, Searching, CreatingConfig, Verifying, Success, Error };

// First-run game-integration set-up. A later change brings the set-up steps; here it holds the
// state the router's callback reads.
class GsiSetupProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    GsiSetupProvider() = default;

    GsiSetupState state() const { return m_state; }
    void setState(GsiSetupState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        notifyListeners();
    }

private:
    GsiSetupState m_state = GsiSetupState::Initial;
};

} // namespace kestrevan
