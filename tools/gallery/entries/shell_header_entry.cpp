// The shell's header pieces: the coach health indicator in every coach state, and the main tab bar
// with each tab selected and with none, and the app bar's settings gear.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "presentation/widgets/shell/coach_health_indicator.h"
#include "presentation/widgets/shell/custom_tab_bar.h"
#include "presentation/widgets/shell/settings_gear_button.h"

namespace kestrevan::gallery {
namespace {

// The lifecycle alone does not decide what is drawn. showReconnecting is passed to the indicator
// separately, so that the same reconnecting state can be shown both as the app bar has it, with
// nothing visible, and with its text.
struct CoachState {
    CoachLifecycle value;
    std::optional<CoachRecoveryCause> cause;
    bool canRetry;
    bool showReconnecting;
    QString caption;
};

// The entries fill a grid three to a row, in this order. Keep their number a multiple of three:
// arrange() moves down after the third column, so with a part-filled last row the tab bars would
// be placed over it.
const QList<CoachState> kHeaderStates{
    {CoachLifecycle::stopped, std::nullopt, false, false, QStringLiteral("STOPPED · NOTHING")},
    {CoachLifecycle::starting, std::nullopt, false, false, QStringLiteral("STARTING · NOTHING")},
    {CoachLifecycle::ready, std::nullopt, false, false, QStringLiteral("READY · NOTHING")},
    {CoachLifecycle::reconnecting, CoachRecoveryCause::crashed, false, false,
     QStringLiteral("RECONNECTING · APP BAR (NOTHING)")},
    {CoachLifecycle::reconnecting, CoachRecoveryCause::crashed, false, true, QStringLiteral("RECONNECTING · CRASHED")},
    {CoachLifecycle::reconnecting, CoachRecoveryCause::hung, false, true, QStringLiteral("RECONNECTING · HUNG")},
    {CoachLifecycle::reconnecting, CoachRecoveryCause::wontStart, false, true, QStringLiteral("RECONNECTING · WON'T START")},
    {CoachLifecycle::degraded, CoachRecoveryCause::crashed, true, false, QStringLiteral("DEGRADED · RETRY OFFERED")},
    {CoachLifecycle::degraded, CoachRecoveryCause::wontLaunch, false, false, QStringLiteral("DEGRADED · NO RETRY")},
};

const QStringList kTabs{QStringLiteral("Performance Profile"), QStringLiteral("Game Analysis"),
                        QStringLiteral("Goal Setting")};

class ShellHeaderPage final : public ComponentsPage {
public:
    ShellHeaderPage() : ComponentsPage(QStringLiteral("Shell header"))
    {
        for (const CoachState &state : kHeaderStates) {
            // One notifier per indicator, owned by the page, so that the nine states can be seen
            // at the same time.
            auto *notifier = new CoachLifecycleNotifier(this);
            notifier->set(state.value, state.cause);
            // Copied to a local so the lambda holds the plain value and can be called after the
            // loop has moved on.
            const bool canRetry = state.canRetry;
            m_indicators.append(new CoachHealthIndicator(*notifier, [canRetry] { return canRetry; }, [] {},
                                                         state.showReconnecting, this));
        }
        // The first three values are indexes into kTabs, and -1 matches no tab, which gives the
        // bar with none selected. The order has to match the captions in arrange().
        for (int selected : {0, 1, 2, -1})
            m_bars.append(new TabBarContainer({.tabs = kTabs, .selectedIndex = selected}, this));
        m_gear = new SettingsGearButton([] {}, this);
    }

protected:
    void arrange() override
    {
        const double left = 48;
        double y = contentTop() + 8;
        // The remainder picks the column and y steps down 84 after every third entry. Entry 4, for
        // example, gets x = 48 + 1 * 420 = 468 in the second row. After all nine, y has moved by
        // 252 and stands below the grid.
        for (int i = 0; i < m_indicators.size(); ++i) {
            const double x = left + (i % 3) * 420;
            caption({x, y}, kHeaderStates[i].caption);
            QWidget *w = m_indicators[i];
            w->setGeometry(int(x), int(y + 28), w->sizeHint().width(), w->sizeHint().height());
            if (i % 3 == 2)
                y += 84;
        }
        y += 12;
        // One caption for each tab bar, in the order the constructor built them. A further
        // selection there needs a further name here, as names is read with the same index.
        const QStringList names{QStringLiteral("TAB BAR · FIRST SELECTED"), QStringLiteral("SECOND SELECTED"),
                                QStringLiteral("THIRD SELECTED"), QStringLiteral("NONE SELECTED")};
        for (int i = 0; i < m_bars.size(); ++i) {
            caption({left, y}, names[i]);
            // The bars span the full page width, as under a real header, while their captions keep
            // the left margin.
            m_bars[i]->setGeometry(0, int(y + 28), width(), m_bars[i]->sizeHint().height());
            y += 28 + m_bars[i]->sizeHint().height() + 24;
        }
        // y has already moved past the last tab bar, so the gear follows below it, however tall
        // the bars are.
        caption({left, y}, QStringLiteral("SETTINGS GEAR · AT REST"));
        m_gear->setGeometry(int(left), int(y + 28), m_gear->sizeHint().width(), m_gear->sizeHint().height());
    }

private:
    QList<QWidget *> m_indicators;
    QList<QWidget *> m_bars;
    SettingsGearButton *m_gear;
};

const Registration kShellHeader({
    QStringLiteral("shell_header"),
    QStringLiteral("Coach health indicator in every coach state, main tab bar, settings gear"),
    kWindowSizes,
    [] { return std::make_unique<ShellHeaderPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
