// The "COACH PATCHES" settings group in its states, three to a page.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/services/coach/updates/coach_patch_service.h"
#include "core/utils/clock.h"
#include "presentation/screens/settings/coach/coach_patch_widget.h"
#include "presentation/screens/settings/widget/result_line.h"

#include <memory>

namespace kestrevan::gallery {
namespace {

using Snapshot = CoachPatchService::Snapshot;

// The base for the other panels: they copy this snapshot and change a few fields, so a value
// altered here also shows up in the beta, restarting, failed and kill switch panels. The "no
// state" panel starts from an empty Snapshot instead.
Snapshot upToDate()
{
    // Both times below are offsets from one reading of the clock, not fixed dates. The panel
    // therefore shows a check 12 minutes old and a patch installed 30 hours ago, whatever the day
    // the gallery runs.
    const QDateTime now = Clock::instance().wallNow();
    Snapshot s;
    s.hasState = true;
    s.liveStatusRead = true;
    s.binaryVersion = QStringLiteral("2.4.1");
    s.patchVersion = QStringLiteral("14");
    s.patchMarker = QStringLiteral("v2.4.1-p9");
    s.env = QStringLiteral("production");
    // This time is stored as ISO text while patchInstalledAt is a QDateTime, which is why a panel
    // can also hold a value here that is no date.
    s.lastCheck = now.addSecs(-12 * 60).toString(Qt::ISODate);
    s.patchInstalledAt = now.addSecs(-30 * 3600);
    s.killSwitchActive = false;
    return s;
}

struct PatchPanel {
    QString caption;
    Snapshot snapshot;
    // The default initialiser lets a panel be written as {caption, snapshot}. Without a value the
    // page leaves the widget's result line untouched.
    std::optional<QString> resultLine{};
};

class CoachPatchPage final : public ComponentsPage {
public:
    CoachPatchPage(const QString &title, const QList<PatchPanel> &panels) : ComponentsPage(title)
    {
        for (const PatchPanel &panel : panels) {
            CoachPatchService::Dependencies deps;
            deps.pluginsCacheDir = [] { return QString(); }; // no coach here: the snapshot stays
            // One service per panel keeps the snapshots apart, since a service holds one state at
            // a time. Service and widget are both children of the page, which deletes them.
            auto *service = new CoachPatchService(deps, this);
            auto *widget = new CoachPatchWidget(*service, this);
            service->setSnapshotForTesting(panel.snapshot);
            // The line goes straight to the widget because it is not part of the snapshot.
            if (panel.resultLine)
                widget->resultLine()->show(*panel.resultLine);
            m_panels.append({panel.caption, widget});
        }
    }

protected:
    void arrange() override
    {
        const double left = 40;
        const double gap = 32;
        // Two margins and two gaps come off before the split in three. At 1440 pixels that is
        // (1440 - 80 - 64) / 3 = 432, so the panels start at 40, 504 and 968 and the last ends at
        // 1400. A fourth panel would start at 1432 and run off the page.
        const double width = (this->width() - 2 * left - 2 * gap) / 3;
        double x = left;
        for (const auto &[text, widget] : m_panels) {
            const double top = contentTop() + 8;
            caption({x, top}, text);
            const int w = int(width);
            const int h = widget->heightForWidth(w);
            // The 28 pixels leave room for the caption. heightForWidth() gives -1 when a widget's
            // height does not depend on its width, and the size hint is used then.
            widget->setGeometry(int(x), int(top) + 28, w, h > 0 ? h : widget->sizeHint().height());
            x += width + gap;
        }
    }

private:
    QList<QPair<QString, CoachPatchWidget *>> m_panels;
};

const Registration kFirst({
    QStringLiteral("settings_coach_patches"),
    QStringLiteral("Coach patches group: no state yet, up to date with live status, beta track"),
    {QSize(1440, 900)},
    [] {
        Snapshot beta = upToDate();
        beta.env = QStringLiteral("staging");
        beta.patchVersion = QStringLiteral("3");
        beta.patchMarker = QStringLiteral("v3");
        // Text that does not parse as a date, to show how the group copes with an unreadable check
        // time.
        beta.lastCheck = QStringLiteral("garbage");
        return std::make_unique<CoachPatchPage>(
            QStringLiteral("Coach patches · states"),
            QList<PatchPanel>{{QStringLiteral("NO PLUGIN STATE YET"), Snapshot{}},
                         {QStringLiteral("UP TO DATE · LIVE STATUS · VERSION NOTE"), upToDate(),
                          QStringLiteral("The coach is on the latest patch")},
                         {QStringLiteral("BETA TRACK"), beta}});
    },
});

const Registration kSecond({
    QStringLiteral("settings_coach_patches_busy"),
    QStringLiteral("Coach patches group: restarting, failed with an error, kill switch on"),
    {QSize(1440, 900)},
    [] {
        Snapshot restarting = upToDate();
        restarting.state = CoachPatchState::restarting;
        restarting.waitingForRestart = true;
        Snapshot failed = upToDate();
        failed.state = CoachPatchState::failed;
        // The remaining values still come from upToDate(), so this panel shows the error next to
        // known versions, but without a live status.
        failed.liveStatusRead = false;
        failed.lastError = QStringLiteral(
            "Coach not reachable — cannot check for patches now (connectionError: Connection refused)");
        Snapshot killed = upToDate();
        killed.killSwitchActive = true;
        return std::make_unique<CoachPatchPage>(
            QStringLiteral("Coach patches · restarting and failures"),
            QList<PatchPanel>{{QStringLiteral("RESTARTING DURING A CHECK"), restarting},
                         {QStringLiteral("FAILED WITH AN ERROR"), failed},
                         {QStringLiteral("KILL SWITCH ON"), killed}});
    },
});

} // namespace
} // namespace kestrevan::gallery
