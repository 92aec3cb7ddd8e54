/*
 * Holds the route texts shared by navigation and by code that compares locations, such as the
 * redirect rules and the history. The entries containing ":matchId" are patterns, and
 * `withMatchId` turns one into a location.
 */
#pragma once

#include <QString>
#include <QUrl>

// The application's route paths, as callers pass them to the router's `go`.
namespace kestrevan::routes {

inline const QString gsiSetup = QStringLiteral("/gsi-setup");
inline const QString login = QStringLiteral("/login");
inline const QString endUserLicenseAgreement = QStringLiteral("/end-user-license-agreement");
inline const QString manualAuth = QStringLiteral("/manual-auth");
inline const QString diagnostics = QStringLiteral("/diagnostics");
inline const QString performanceMonitor = QStringLiteral("/performance-monitor");
// Fill this in before navigating: passed as it stands it would match its own pattern, with the
// text ":matchId" taken as the id.
inline const QString lesson = QStringLiteral("/lesson/:matchId");

inline const QString performanceProfile = QStringLiteral("/performance-profile");
inline const QString gameAnalysis = QStringLiteral("/game-analysis");
inline const QString goals = QStringLiteral("/goals");

inline const QString profile = QStringLiteral("/profile");
inline const QString settings = QStringLiteral("/settings");
inline const QString coachCallouts = QStringLiteral("/settings/coach-callouts");
inline const QString performanceProfileNoData = QStringLiteral("/performance-profile-no-data");
inline const QString postgameAnalysis = QStringLiteral("/postgame-game-analysis/:matchId");
inline const QString session = QStringLiteral("/session");

} // namespace kestrevan::routes

namespace kestrevan::routes {

// `pattern` with its ":matchId" segment filled with `matchId`, percent-encoded.
inline QString withMatchId(const QString &pattern, const QString &matchId)
{
    // The id is encoded so that it stays one path segment: "a/b" gives "/lesson/a%2Fb", which
    // `RoutePattern::match` decodes back. A pattern without ":matchId" comes back unchanged.
    QString path = pattern;
    return path.replace(QStringLiteral(":matchId"), QString::fromLatin1(QUrl::toPercentEncoding(matchId)));
}

} // namespace kestrevan::routes
