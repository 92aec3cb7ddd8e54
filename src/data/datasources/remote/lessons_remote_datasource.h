#pragma once

#include "core/network/backend_http_client.h"
#include "data/models/lessons/lesson_availability.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

// The lessons service: one match's lane-lesson availability, and a request to generate one.
// Nothing fails: every answer, error answer and transport failure ends in a value. Results arrive
// on `context`'s thread on a later turn of the event loop, never once `context` is gone.
class LessonsRemoteDataSource {
public:
    using FetchDone = std::function<void(const LessonFetchResult &result)>;
    using RequestDone = std::function<void(const LessonRequestResult &result)>;

    virtual ~LessonsRemoteDataSource() = default;

    virtual void getLaneLessons(const QString &matchId, const QString &steamId, QObject *context,
                                FetchDone done) = 0;
    virtual void requestLaneLesson(const QString &matchId, const QString &steamId, QObject *context,
                                   RequestDone done) = 0;
};

// One data source per session token, as the provider builds them.
using LessonsDataSourceFactory = std::function<std::shared_ptr<LessonsRemoteDataSource>(const QString &token)>;

// GET ".../visualizations/lane_lessons" and POST ".../lessons/request" under "/player/<Steam id>/pga/
// <match id>", straight through the client's HTTP client (its interceptors and time-outs, no safety
// net). Ids that are not all digits are refused before anything is sent.
class LessonsRemoteDataSourceImpl final : public LessonsRemoteDataSource {
public:
    // Adds a breadcrumb to later error reports.
    using Breadcrumb = std::function<void(const QString &message)>;

    static inline const QString kNotReachable =
        QStringLiteral("Could not reach the server — check your connection and try again.");
    static inline const QString kSomethingWentWrong = QStringLiteral("Something went wrong — please try again.");
    static inline const QString kQuotaReached = QStringLiteral("You have reached this month's lesson request limit.");
    static inline const QString kTooOld = QStringLiteral("This match is too old for a lesson.");
    static inline const QString kCarryOnly = QStringLiteral("Lane lessons are generated for carry games.");
    static inline const QString kOwnMatchesOnly =
        QStringLiteral("You can only request lessons for your own matches.");
    static inline const QString kServerBusy =
        QStringLiteral("The server is busy right now — please try again in a moment.");
    static inline const QString kNotEligible = QStringLiteral("This match is not eligible for a lane lesson.");

    // The client of BackendHttpClient::lessonsApi; `breadcrumb` may be empty.
    explicit LessonsRemoteDataSourceImpl(BackendHttpClient client, Breadcrumb breadcrumb = {});

    void getLaneLessons(const QString &matchId, const QString &steamId, QObject *context,
                        FetchDone done) override;
    void requestLaneLesson(const QString &matchId, const QString &steamId, QObject *context,
                           RequestDone done) override;

    // An availability document: `fallback` for a body that is no object or names no known state.
    // A number key holding anything but a number or null throws JsonTypeError.
    static LessonFetchResult decodeAvailability(const QJsonValue &body,
                                                LessonAvailability fallback = LessonAvailability::None);
    // The answer to a request, from its status code (none: no code) and body. A quota value that
    // is not a number throws JsonTypeError.
    static LessonRequestResult decodeRequest(std::optional<int> statusCode, const QJsonValue &body);

    struct Shared; // what calls in flight keep alive

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrevan
