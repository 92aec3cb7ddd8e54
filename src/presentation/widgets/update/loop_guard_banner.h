#pragma once

#include "core/theme/update_styles.h"

#include <QWidget>

#include <functional>

namespace kestrevan {

class PressableWidget;

struct LoopGuardBannerServices {
    // Whether the last restart loop is recent enough to tell of.
    std::function<bool()> hasPendingWarning{};
    // Forgets the warning (and the launches that made it).
    std::function<void()> clearWarning{};
    std::function<void()> openSettings{};
};

// A full-width strip under the app bar after a restart loop: the application is running its last
// known good code. Tapping it opens the settings; "Dismiss" hides it and clears the warning. The
// condition is read when it is built (each time the layout is), so without a warning it takes
// no space.
class LoopGuardBanner final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kMessage = QStringLiteral(
        "Recent updates were unstable — running last known good version. Tap to see details.");
    static inline const QString kDismissTip = QStringLiteral("Dismiss");
    static inline const QString kWarningIcon = QStringLiteral(":/assets/icons/warning.svg");
    static inline const QString kCloseIcon = QStringLiteral(":/assets/icons/close-icon.svg");

    explicit LoopGuardBanner(LoopGuardBannerServices services, const LoopGuardBannerStyle &style = loopGuardBannerStyle(),
                             QWidget *parent = nullptr);

    bool isDismissed() const { return m_dismissed; }
    PressableWidget *strip() const { return m_strip; }
    PressableWidget *dismissButton() const { return m_dismiss; }

    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LoopGuardBannerServices m_services;
    LoopGuardBannerStyle m_style;
    PressableWidget *m_strip;
    PressableWidget *m_dismiss;
    bool m_dismissed = false;
};

} // namespace kestrevan
