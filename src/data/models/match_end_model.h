#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// One coached match as the coach reports it when the match ends: the webhook body's "match_id"
// and the statistics of its "session_data". An immutable value, shared by the controller and the
// session screen.
struct MatchEndModel {
    QString matchId;
    qint64 heroId = 0;
    bool isRadiant = true;
    qint64 heroFacet = 1;
    QString facetSelected = QStringLiteral("Unknown");
    QString result = QStringLiteral("Loss"); // "Win" or "Loss"
    QString role = QStringLiteral("Unknown");
    qint64 durationSeconds = 0;
    QString date;
    qint64 netWorth = 0;
    qint64 xpm = 0;
    qint64 lastHits = 0;
    qint64 denies = 0;
    double deathParticipant = 0; // percent
    qint64 sentryWard = 0;
    qint64 observerWard = 0;
    double killParticipant = 0; // percent
    qint64 kills = 0;
    qint64 deaths = 0;
    qint64 assists = 0;

    // Why the body cannot be read at all: "missing match_id" (absent or blank) or "missing
    // session_data" (not an object); none when it can.
    static std::optional<QString> malformedReason(const QJsonObject &body);
    // For a body that passed malformedReason: why its statistics are not worth recording:
    // "status=recovered_after_restart", or "no result" when neither "result" nor "Win" holds
    // anything; none otherwise.
    static std::optional<QString> statsRejectionReason(const QJsonObject &body);

    // Integer and real members must be numbers (or absent or null); any other type throws
    // JsonTypeError. Members the coach adds besides these are ignored.
    static MatchEndModel fromJson(const QJsonObject &body);
    // A flat object with the app's own member names ("game_time", "networth", "last_hit", ...).
    OrderedJsonObject toJson() const;

    // "7/2/11".
    QString kdaString() const;
    // Minutes and seconds, each at least two digits: 2725 gives "45:25", 6000 "100:00".
    QString gameDuration() const;
    // Rounded to a whole percent, halves away from zero: "43%".
    QString killParticipantString() const;
    QString deathParticipantString() const;
    // "MatchSession(<id>: <kda>, <result>, <role>, <duration>)", for logs.
    QString toString() const;

    // "Win" for "win" and "won" in any letter case with blanks around; "Loss" for anything else.
    static QString normalizeResult(const QString &text);
};

// One statistic row of a match on the session screen.
struct SessionStat {
    QString label;     // e.g. "KDA:"
    QString value;     // the match's value
    QString benchmark; // the benchmark's value; empty when there is none
};

// A match as the session screen shows it; filled by that screen.
struct MatchData {
    QString matchId;
    QString heroName;
    QString heroIconPath; // empty when the hero has no icon
    QString role;
    QString facetSelected;
    QString date;
    QString gameDuration;
    QList<SessionStat> matchStats;
    bool isLoss = false; // the trimmed, lower-cased result is "loss"
    std::optional<double> kestrevanScore;
    QString result;
};

} // namespace kestrevan
