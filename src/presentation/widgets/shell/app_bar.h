#pragma once

#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QSpacerItem;

namespace kestrevan {

class CoachLifecycleNotifier;
class CoachedSessionCue;
class PerformanceProvider;
class ProfileProvider;
class TourProvider;

// What the app bar reads and acts through; the main layout fills it from the router, the
// providers and the coach service. Absent parts are simply not used.
struct AppBarServices {
    std::function<void(const QString &location)> go;
    std::function<void()> goHome;
    std::function<void(const QString &event)> logEvent;

    const CoachLifecycleNotifier *coachLifecycle = nullptr;
    std::function<bool()> canRetryCoach;
    std::function<void()> retryCoach;

    ProfileProvider *profile = nullptr;
    PerformanceProvider *performance = nullptr;
    TourProvider *tour = nullptr;
    std::function<void()> logoutManually;
    // Raised by Start Coached Session, for the goals screen's launch emphasis.
    CoachedSessionCue *coachedSessionCue = nullptr;
};

struct AppBarKeys {
    static inline const QString coachCallouts = QStringLiteral("appbar_coach_callouts");
};

// The bar at the top of the main layout: 64 w high, inset 120 w on both sides, the logo on the
// left and, unless `logoOnly`, the callouts and Start Coached Session buttons and the status and
// account area on the right. It keeps no state of its own.
class CustomAppBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGutter = 120;

    CustomAppBar(AppBarServices services, bool logoOnly, QWidget *parent = nullptr);

    bool logoOnly() const { return m_logoOnly; }

    QSize sizeHint() const override;

private:
    void applyUnits();

    bool m_logoOnly;
    QHBoxLayout *m_row;
    QSpacerItem *m_actionsGap = nullptr;
    QSpacerItem *m_rightGap = nullptr;
};

// The logo with the product name, 24 h high; a click leads home. It takes no keyboard focus.
class AppBarLeftSection final : public PressableWidget {
    Q_OBJECT

public:
    static inline const QString kLogo = QStringLiteral(":/assets/icons/kestrevan_appbar_logo_with_name.svg");

    explicit AppBarLeftSection(std::function<void()> goHome, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    std::function<void()> m_goHome;
};

// The coach health (no reconnecting chip), the update chip, the settings gear and the profile
// menu, as narrow as they are.
class AppBarRightSection final : public QWidget {
    Q_OBJECT

public:
    explicit AppBarRightSection(const AppBarServices &services, QWidget *parent = nullptr);

private:
    void applyUnits();
    void onMenuChoice(const QString &id);

    AppBarServices m_services;
    QList<QSpacerItem *> m_gaps;
};

// An action button whose form follows the width class: rebuilt whenever the class moves across
// the desktop breakpoint (the nearest ResponsiveWrapper's, else the remembered window size).
class AppBarActionButton : public QWidget {
    Q_OBJECT

public:
    // True below the desktop breakpoint.
    bool isCompact() const { return m_compact; }
    QWidget *button() const { return m_button; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    AppBarActionButton(AppBarServices services, QWidget *parent);

    // The button for the form; called again on every change of the form.
    virtual QWidget *makeButton(bool compact) = 0;
    // Builds the first form; the subclass's constructor calls it.
    void rebuild();

    bool event(QEvent *event) override;

    AppBarServices m_services;

private:
    QWidget *m_button = nullptr;
    bool m_compact = false;
    QPointer<QWidget> m_wrapper;
};

// "Coach callouts": the medium outlined button on desktop widths, a 36-px icon button with a
// tooltip below them. Leads to the callouts settings.
class CoachCalloutsButton final : public AppBarActionButton {
    Q_OBJECT

public:
    // The compact form's icon, drawn at 20.
    static constexpr int kIcon = callout_icons::recordVoiceOverOutlined;
    static constexpr double kIconSize = 20;
    static inline const QString kLabel = QStringLiteral("Coach callouts");

    explicit CoachCalloutsButton(const AppBarServices &services, QWidget *parent = nullptr);

protected:
    QWidget *makeButton(bool compact) override;

private:
    void pressed();
};

// "Start Coached Session": the filled button (medium on desktop widths, small below) that asks
// the goal-setting screen to emphasise its launch, opens it, and tells the tour its stop was used.
class StartCoachedSessionButton final : public AppBarActionButton {
    Q_OBJECT

public:
    static inline const QString kLabel = QStringLiteral("Start Coached Session");
    static constexpr int kTourStop = 6;

    explicit StartCoachedSessionButton(const AppBarServices &services, QWidget *parent = nullptr);

protected:
    QWidget *makeButton(bool compact) override;

private:
    void pressed();
};

} // namespace kestrevan
