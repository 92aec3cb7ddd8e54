#include "presentation/widgets/motion/foreground_gate_diagnostics.h"

#include "core/utils/app_lifecycle.h"
#include "presentation/widgets/motion/tickers_enabled.h"

namespace kestrevan {

namespace {

struct ProbeSlot {
    const void *owner = nullptr;
    ForegroundGateDiagnostics::BreathProbe probe;
};

ProbeSlot &probeSlot()
{
    static ProbeSlot slot;
    return slot;
}

} // namespace

QString ForegroundGateDiagnostics::line(const AppLifecycle *lifecycle)
{
    try {
        const std::optional<LifecycleState> state = lifecycle ? lifecycle->state() : std::nullopt;
        const QString lifecycle = state ? lifecycleStateName(*state) : QStringLiteral("null");

        const std::optional<bool> tickers = TickersEnabled::appValue();
        const QString tickersText =
            tickers ? (*tickers ? QStringLiteral("on") : QStringLiteral("off")) : QStringLiteral("unset");

        QString breath = QStringLiteral("none");
        // A copy: the probe may clear the slot while it runs.
        const BreathProbe probe = probeSlot().probe;
        if (probe) {
            if (const std::optional<QString> text = probe())
                breath = *text;
        }
        return QStringLiteral("lifecycle=") + lifecycle + QStringLiteral(" focus=none tickers=") +
               tickersText + QStringLiteral(" breath=") + breath;
    } catch (...) {
        return QStringLiteral("unavailable");
    }
}

void ForegroundGateDiagnostics::setBreathProbe(const void *owner, BreathProbe probe)
{
    probeSlot() = {owner, std::move(probe)};
}

void ForegroundGateDiagnostics::clearBreathProbe(const void *owner)
{
    ProbeSlot &slot = probeSlot();
    if (slot.owner == owner)
        slot = {};
}

bool ForegroundGateDiagnostics::hasBreathProbe()
{
    return static_cast<bool>(probeSlot().probe);
}

} // namespace kestrevan
