/*
 * Lets tests run LessonsProvider with its real remote data source while a loopback server plays
 * the service. Construction starts the server, points the lessons base URL at it and then creates
 * and signs in the provider. Tests script answers through answerAvailability() and read the
 * request counts.
 */
#pragma once

#include "../data/datasources/remote/lessons_test_support.h"
#include "core/network/backend_http_client.h"
#include "core/utils/app_lifecycle.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "presentation/providers/lessons_provider.h"

#include <memory>
#include <optional>

namespace kestrevan::test {

// A ready lane lesson as the lessons service sends it.
inline QByteArray readyLessonDocument(const QString &viewerUrl, const QByteArray &card = "{}")
{
    // Both arguments are spliced in without escaping, so viewerUrl must need no JSON escapes and
    // card must be valid JSON itself.
    return "{\"status\":\"ready\",\"modules\":{\"lane_lessons\":{\"status\":\"complete\",\"signed_urls\":"
           "{\"visual_html\":\""
        + viewerUrl.toUtf8() + "\"}}},\"card\":" + card + "}";
}

// The lessons provider over the real data source and a loopback lessons service, signed in,
// its polls on `clock`. The service answers on the same clock.
class LessonsServiceStandIn {
public:
    explicit LessonsServiceStandIn(ManualClock &clock) : server(QHostAddress::LocalHost, clock)
    {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(server.listen());
        // Set after listen(), since the server's URL depends on its port; the optional makes this
        // late construction possible.
        baseUrl.emplace(server.url());
        lifecycle.setState(LifecycleState::Resumed);
        LessonsProvider::Dependencies with;
        with.makeDataSource = [](const QString &token) -> std::shared_ptr<LessonsRemoteDataSource> {
            return std::make_shared<LessonsRemoteDataSourceImpl>(BackendHttpClient::lessonsApi(NetworkSinks{}, token));
        };
        with.lifecycle = &lifecycle;
        with.clock = &clock;
        provider = std::make_unique<LessonsProvider>(with);
        provider->updateAuth(QStringLiteral("tok-1"), kLessonSteamId);
    }

    void answerAvailability(const QByteArray &json, int status = 200)
    {
        server.route("GET", lessonsAvailabilityPath(), HttpResponse::json(status, json));
    }
    int availabilityFetches() const { return server.requestCount(lessonsAvailabilityPath()); }
    int lessonRequests() const { return server.requestCount(lessonsRequestPath()); }

    LoopbackHttpServer server;
    std::optional<LessonsBaseUrl> baseUrl;
    AppLifecycle lifecycle;
    // Declared last and so destroyed first, while the lifecycle it was given a pointer to still
    // exists.
    std::unique_ptr<LessonsProvider> provider;
};

} // namespace kestrevan::test
