#pragma once

#include "presentation/screens/goals/goals_context.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kestrevan {

class CustomGoalSetting;
class GoalModeChips;
class SuggestedGoalSetting;
class Timer;
class TourProvider;

// The goals screen's tab block: the two mode chips, then the Suggested and the Custom tab. Both
// tabs stay built so a custom selection survives switching; the hidden one is hidden as a widget,
// so its animations and timers stop. Keys: Tab, Shift+Tab, Left and Right switch; Down on the
// Custom tab moves the focus on. It follows the tour's goals stops and reports each settled tab.
class GoalSettingTab final : public QWidget {
    Q_OBJECT

public:
    // How long a switch takes to settle; only a settled tab is reported.
    static constexpr std::chrono::milliseconds kSwitchDuration{300};
    static constexpr double kGap = 32;

    using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;

    GoalSettingTab(GoalsContext context, LogEvent logEvent, QWidget *parent = nullptr);
    ~GoalSettingTab() override;

    // The selected tab: 0 Suggested, 1 Custom. It changes when a switch starts.
    int currentIndex() const { return m_index; }
    bool isSwitching() const;
    // -1 until the first report.
    int lastReportedIndex() const { return m_lastReported; }
    // Starts a switch to `index` (nothing when it is selected and no switch runs).
    void animateTo(int index);

    // Takes the tour from the shared state: listens to it and applies its stop once.
    void setTour(TourProvider *tour);

    GoalModeChips *chips() const { return m_chips; }
    SuggestedGoalSetting *suggested() const { return m_suggested; }
    CustomGoalSetting *custom() const { return m_custom; }

protected:
    bool event(QEvent *event) override;

private:
    void onTourChanged();
    void onSettled();
    void report();
    // True when the key was handled.
    bool handleKey(QKeyEvent *event);

    GoalsContext m_context;
    LogEvent m_logEvent;
    GoalModeChips *m_chips;
    SuggestedGoalSetting *m_suggested;
    CustomGoalSetting *m_custom;
    Timer *m_settle;
    QPointer<TourProvider> m_tour;
    int m_index = 0;
    int m_lastReported = -1;
    bool m_shownOnce = false;
};

} // namespace kestrevan
