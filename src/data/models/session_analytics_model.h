#pragma once

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// What the app keeps of a finished session analysis: the session id and the summary text the
// session screen shows.
struct SessionResult {
    QString sessionId;
    QString llmSummary;

    // Checks the shape of every section it does not keep (overview, averages, comparisons, game
    // analyses, hero utilisation): a present member of the wrong JSON type throws JsonTypeError.
    static SessionResult fromJson(const QJsonObject &json);
};

// The finished answer of the session-summary service.
struct SessionAnalyticsModel {
    SessionResult result;

    // Reads the whole answer; "result" is an object, or absent or null (an empty result). Throws
    // JsonTypeError on a member of the wrong type.
    static SessionAnalyticsModel fromJson(const QJsonObject &answer);
};

} // namespace kestrevan
