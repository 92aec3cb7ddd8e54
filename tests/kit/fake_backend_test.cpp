/*
 * Checks that a FakeBackend takes over the configured endpoints while it exists, answers each role
 * separately, and gives the built-in addresses back when destroyed.
 */
#include "core/network/backend_endpoints.h"
#include "core/network/http_client.h"
#include "fake_backend.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

TEST(FakeBackend, ServesEachRoleAtTheConfiguredBaseUrlWhileItLives)
{
    {
        FakeBackend backend;
        const BackendEndpoints endpoints = BackendEndpoints::current();
        EXPECT_EQ(endpoints.backendApi, backend.baseUrl(BackendRole::BackendApi));
        EXPECT_EQ(endpoints.cloudFunctions, backend.baseUrl(BackendRole::CloudFunctions));
        EXPECT_NE(endpoints.backendApi, endpoints.cloudFunctions);

        // The one-time reply is used up before the standing one, so the two identical requests
        // below get 503 and then 200.
        backend.replyOnce("GET", "/x", FakeBackend::json(503, QJsonObject{}), BackendRole::CloudFunctions);
        backend.reply("GET", "/x", FakeBackend::json(200, QJsonObject{{"ok", true}}), BackendRole::CloudFunctions);
        QObject context;
        BaseOptions options;
        options.baseUrl = endpoints.cloudFunctions;
        HttpClient client(std::move(options));
        QList<int> statuses;
        const auto ask = [&] {
            client.get("/x", &context, [&statuses](const HttpResult &result) {
                // A failed result carries its HTTP status in the error; without one, 0 is
                // recorded, so the list still grows and the wait ends.
                statuses.append(result.isOk() ? result.response().status() : result.error().statusCode().value_or(0));
            });
        };
        ask();
        // The second request goes out only after the first has been answered, which fixes the
        // order of the statuses.
        ASSERT_TRUE(waitUntil([&] { return statuses.size() == 1; }));
        ask();
        ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
        EXPECT_EQ(statuses, (QList<int>{503, 200}));
        EXPECT_EQ(backend.requests("GET", "/x", BackendRole::CloudFunctions).size(), 2);
        EXPECT_EQ(backend.requests(BackendRole::BackendApi).size(), 0);
        EXPECT_EQ(backend.requestCount(), 2);
    }
    EXPECT_EQ(BackendEndpoints::current().backendApi, BackendEndpoints::builtIn().backendApi);
}

} // namespace
