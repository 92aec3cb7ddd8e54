/*
 * Shared helpers for tests of the lessons feature: readable printing of its result types, the
 * fixed ids and paths, and a scoped override of the lessons base URL. The PrintTo overloads sit in
 * the same namespace as the types they print, because GoogleTest finds them by argument-dependent
 * lookup. The path helpers give the exact targets a test server should route and expect.
 */
#pragma once

#include "core/config/app_config.h"
#include "core/network/backend_hosts.h"
#include "data/models/lessons/lesson_availability.h"
#include "loopback_http_server.h"

#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>

namespace kestrevan {

// Readable failures for the lesson values.
inline void PrintTo(LessonAvailability availability, std::ostream *os)
{
    *os << lessonAvailabilityName(availability).toStdString();
}

inline void PrintTo(const LessonFetchResult &r, std::ostream *os)
{
    // An absent value prints as "-", so a failure message tells it apart from 0 or an empty text.
    auto text = [](const auto &v) { return v ? QVariant::fromValue(*v).toString().toStdString() : std::string("-"); };
    *os << "{" << lessonAvailabilityName(r.availability).toStdString() << " review=" << (r.review ? "yes" : "no")
        << " used=" << text(r.used) << " limit=" << text(r.limit) << " period=" << text(r.period)
        << " retryOfFailed=" << r.retryOfFailed << " message=" << text(r.message) << " stage=" << text(r.stageLabel)
        << " " << text(r.stageIndex) << "/" << text(r.stageTotal) << "}";
}

inline void PrintTo(const LessonRequestResult &r, std::ostream *os)
{
    auto text = [](const auto &v) { return v ? QVariant::fromValue(*v).toString().toStdString() : std::string("-"); };
    *os << "{accepted=" << r.accepted << " " << lessonAvailabilityName(r.availability).toStdString()
        << " message=" << text(r.message) << " used=" << text(r.used) << " limit=" << text(r.limit) << "}";
}

namespace test {

inline const QString kLessonSteamId = QStringLiteral("76561198000000001");
inline const QString kLessonMatchId = QStringLiteral("7000000001");

// "/player/<Steam id>/pga/<match id>/visualizations/lane_lessons" and ".../lessons/request".
inline QByteArray lessonsAvailabilityPath(const QString &steamId = kLessonSteamId,
                                          const QString &matchId = kLessonMatchId)
{
    // The ids are inserted without percent-encoding, so these paths suit plain digit ids like the
    // defaults.
    return ("/player/" + steamId + "/pga/" + matchId + "/visualizations/lane_lessons").toUtf8();
}

inline QByteArray lessonsRequestPath(const QString &steamId = kLessonSteamId, const QString &matchId = kLessonMatchId)
{
    return ("/player/" + steamId + "/pga/" + matchId + "/lessons/request").toUtf8();
}

// Points "LESSONS_BASE_URL" at `baseUrl` for the test's lifetime; the backend hosts stay fixed,
// so that no test computes them from the stand-in.
class LessonsBaseUrl {
public:
    explicit LessonsBaseUrl(const QUrl &baseUrl)
    {
        // An empty set rather than nullopt: the host set is overridden with no entries, while
        // nullopt in the destructor ends the override.
        setKestrevanBackendHostsForTesting(QSet<QString>());
        AppConfig::setEnvForTesting(
            QHash<QString, QString>{{QStringLiteral("LESSONS_BASE_URL"), baseUrl.toString().chopped(1)}});
    }
    // Clears the overrides instead of restoring earlier ones. When two instances overlap, the
    // first to end also ends the other's effect.
    ~LessonsBaseUrl()
    {
        AppConfig::setEnvForTesting(std::nullopt);
        setKestrevanBackendHostsForTesting(std::nullopt);
    }
    // A copy would clear the settings when it is destroyed, while the first object still counts on
    // them.
    LessonsBaseUrl(const LessonsBaseUrl &) = delete;
    LessonsBaseUrl &operator=(const LessonsBaseUrl &) = delete;
};

} // namespace test
} // namespace kestrevan
