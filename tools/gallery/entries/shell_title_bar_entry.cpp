// The title bar with the coach in each state (the tooltip under each bar), the bar with an
// application update ready, and the window chrome with the update card open.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/services/app_update/update_service.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "page_surface.h"
#include "presentation/widgets/shell/title_bar.h"
#include "presentation/widgets/shell/title_bar_button.h"

namespace kestrevan::gallery {
namespace {

// Builds two gallery pages from real title bar widgets that are fed preset state. Each row of a
// table becomes one bar with its own lifecycle notifier and updater, filled in before the bar is
// made; the layout step then walks table and bars by the same index and prints the tooltip of each
// coach button beside its caption. One more bar stands in the update-ready state. The second page
// puts such a bar into window chrome and opens its update card when the page is shown. Both pages
// reach the gallery through a registration whose lambda creates them on demand.
struct CoachRow {
    QString caption;
    CoachLifecycle lifecycle;
    std::optional<CoachRecoveryCause> cause = std::nullopt;
    CoachUpdaterState updater = CoachUpdaterState::idle;
    std::optional<VoiceWarmupProgress> warmup = std::nullopt;
    bool canRetry = false;
    double progress = 0;
    std::optional<QString> version = std::nullopt;
};

// Rows fill the struct by position, so reaching a late field means spelling out the ones before
// it: the download row passes nullopt, downloading, nullopt and false to get to progress 0.42. A
// field inserted in the middle of the struct would shift these values. The order here is also the
// order of the bars on the page.
const QList<CoachRow> kCoachRows{
    {QStringLiteral("STOPPED · NO ICON"), CoachLifecycle::stopped},
    {QStringLiteral("READY"), CoachLifecycle::ready},
    {QStringLiteral("READY · WARMING UP THE VOICE"), CoachLifecycle::ready, std::nullopt, CoachUpdaterState::idle,
     VoiceWarmupProgress(QStringLiteral("synthesising"), 12, 40)},
    {QStringLiteral("RECONNECTING · HUNG"), CoachLifecycle::reconnecting, CoachRecoveryCause::hung},
    {QStringLiteral("DEGRADED · RETRY OFFERED"), CoachLifecycle::degraded, CoachRecoveryCause::crashed,
     CoachUpdaterState::idle, std::nullopt, true},
    {QStringLiteral("INSTALLING AN UPDATE"), CoachLifecycle::reconnecting, CoachRecoveryCause::crashed,
     CoachUpdaterState::swappingBinaries},
    {QStringLiteral("DOWNLOADING AN UPDATE"), CoachLifecycle::ready, std::nullopt, CoachUpdaterState::downloading,
     std::nullopt, false, 0.42},
    {QStringLiteral("UPDATE READY TO INSTALL"), CoachLifecycle::ready, std::nullopt, CoachUpdaterState::readyToInstall,
     std::nullopt, false, 1.0, QStringLiteral("2.1.0")},
    {QStringLiteral("UPDATE INSTALLED"), CoachLifecycle::ready, std::nullopt, CoachUpdaterState::installCompleted,
     std::nullopt, false, 1.0, QStringLiteral("2.1.0")},
    {QStringLiteral("UPDATE FAILED"), CoachLifecycle::ready, std::nullopt, CoachUpdaterState::downloadFailed},
};

// One row's coach, kept alive by the page.
struct TitleBarCoach : QObject {
    CoachLifecycleNotifier lifecycle;
    CoachUpdaterService updater;
    // Read through callbacks rather than copied into the services, so a later change here is seen
    // the next time the bar asks.
    std::optional<VoiceWarmupProgress> warmup;
    bool canRetry = false;
};

class TitleBarPage final : public ComponentsPage {
public:
    TitleBarPage() : ComponentsPage(QStringLiteral("Title bar"))
    {
        // Shared by the bars of the coach rows. No state is set on it, so these bars differ only
        // in their coach.
        auto *idle = new UpdateService(this);
        for (const CoachRow &row : kCoachRows) {
            // On the heap, one for each row, because the services take the addresses of its
            // members and the two lambdas capture the pointer; a local in this loop would be gone
            // after the iteration.
            auto *state = new TitleBarCoach;
            state->setParent(this);
            state->lifecycle.set(row.lifecycle, row.cause);
            state->updater.setDownloadForTesting(row.progress, 0, 0);
            state->updater.setUpdateVersionForTesting(row.version);
            // One version column serves both fields: "2.1.0" is the offered version in the
            // ready-to-install row and the installed one in the install-completed row. Rows
            // without a version pass nullopt to both.
            state->updater.setInstalledVersionForTesting(row.version);
            // Set after the progress and the versions, so that these are in place by the time the
            // updater takes on the state they belong to.
            state->updater.setStateForTesting(row.updater);
            state->warmup = row.warmup;
            state->canRetry = row.canRetry;
            TitleBarServices services;
            services.coach.lifecycle = &state->lifecycle;
            services.coach.updater = &state->updater;
            services.coach.warmup = [state] { return state->warmup; };
            services.coach.canRetry = [state] { return state->canRetry; };
            services.updates.codePush = idle;
            m_bars.append(new TitleBar(services, this));
        }
        auto *ready = new UpdateService(this);
        ready->setStateForTesting(UpdateState::ready);
        // The coach part of the services is left at its defaults, which keeps this bar to the
        // application update alone.
        TitleBarServices services;
        services.updates.codePush = ready;
        m_updateBar = new TitleBar(services, this);
    }

protected:
    void arrange() override
    {
        double y = contentTop();
        // Captures y by reference and moves it on with each call. A row takes 22 for the caption,
        // 32 for the bar and 14 for the gap, 68 in all, so the ten coach rows put the update bar
        // 680 below the content top.
        auto row = [&](TitleBar *bar, const QString &title, const QString &tooltip) {
            caption({48, y}, title + (tooltip.isEmpty() ? QString() : QStringLiteral("  ·  ") + tooltip));
            bar->setGeometry(0, int(y + 22), width(), 32);
            y += 22 + 32 + 14;
        };
        // Pairs bar i with table row i, which holds because the constructor appends exactly one
        // bar per row, in table order.
        for (int i = 0; i < m_bars.size(); ++i) {
            TitleBarButton *button = m_bars[i]->coachIcon()->button();
            // A bar may have no coach button; the tooltip is then empty and the caption drops its
            // separator too. Line breaks become spaces to keep the caption on one line, and the
            // change is made on the returned copy, not on the button's own tooltip.
            row(m_bars[i], kCoachRows[i].caption, button ? button->toolTip().replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString());
        }
        TitleBarButton *update = m_updateBar->updateIcon()->button();
        row(m_updateBar, QStringLiteral("APPLICATION UPDATE READY"), update ? update->toolTip() : QString());
    }

private:
    QList<TitleBar *> m_bars;
    TitleBar *m_updateBar;
};

// The chrome over a plain page, the update card open below its icon.
class UpdateCardPage final : public PageSurface {
public:
    UpdateCardPage()
    {
        auto *ready = new UpdateService(this);
        ready->setStateForTesting(UpdateState::ready);
        TitleBarServices services;
        services.updates.codePush = ready;
        m_chrome = new WindowChrome(new QWidget, new TitleBar(services), this);
    }

protected:
    // No layout manages the chrome, so it is fitted to the page by hand at each resize.
    void resizeEvent(QResizeEvent *) override { m_chrome->setGeometry(rect()); }
    // Once everything is on screen, so that the card finds its icon there.
    void showEvent(QShowEvent *) override { m_chrome->titleBar()->updateIcon()->openCard(); }

private:
    WindowChrome *m_chrome;
};

// The page is made inside the lambda and not here, because namespace-scope objects are set up at
// program start and widgets may only be created once a QApplication exists.
const Registration kTitleBar({
    QStringLiteral("shell_title_bar"),
    QStringLiteral("Title bar with the coach in each state, and with an application update ready"),
    kWindowSizes,
    [] { return std::make_unique<TitleBarPage>(); },
});

const Registration kUpdateCard({
    QStringLiteral("shell_title_bar_update_card"),
    QStringLiteral("Window chrome with the update card open below the title bar's update icon"),
    kWindowSizes,
    [] { return std::make_unique<UpdateCardPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
