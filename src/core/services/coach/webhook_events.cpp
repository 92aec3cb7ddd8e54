/*
 * Turns match-end and session-end outcomes into the texts that webhook answers carry as their
 * "disposition".
 */
#include "core/services/coach/webhook_events.h"

namespace kestrevan {

QString matchEndDispositionName(MatchEndDisposition value)
{
    // No default label here or in the switches below, so a compiler that checks enum switches can
    // warn about an enumerator without a text.
    switch (value) {
    case MatchEndDisposition::recorded: return QStringLiteral("recorded");
    case MatchEndDisposition::endedNotRecorded: return QStringLiteral("endedNotRecorded");
    case MatchEndDisposition::malformed: return QStringLiteral("malformed");
    case MatchEndDisposition::noHandler: return QStringLiteral("noHandler");
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer; the
    // result is then a null QString.
    return QString();
}

QString gatedMatchEndName(GatedMatchEnd value)
{
    switch (value) {
    case GatedMatchEnd::dispatched: return QStringLiteral("dispatched");
    case GatedMatchEnd::deferredLiveMatch: return QStringLiteral("deferredLiveMatch");
    case GatedMatchEnd::ignoredNotLiveMatch: return QStringLiteral("ignoredNotLiveMatch");
    case GatedMatchEnd::duplicate: return QStringLiteral("duplicate");
    }
    return QString();
}

QString gatedSessionEndName(GatedSessionEnd value)
{
    switch (value) {
    case GatedSessionEnd::dispatched: return QStringLiteral("dispatched");
    case GatedSessionEnd::deferredLiveMatch: return QStringLiteral("deferredLiveMatch");
    case GatedSessionEnd::duplicate: return QStringLiteral("duplicate");
    }
    return QString();
}

} // namespace kestrevan
