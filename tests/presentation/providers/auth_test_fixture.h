#pragma once

#include "console_capture.h"
#include "core/network/http_call.h"
#include "core/services/analytics_service.h"
#include "core/services/consent/consent_service.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "core/services/telemetry_service.h"
#include "core/utils/secret_redactor.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/keychain_credential_store.h"
#include "data/datasources/local/signup_completion_store.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "fake_backend.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "in_memory_secure_storage.h"
#include "manual_clock.h"
#include "presentation/providers/auth_provider.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <map>

namespace kestrevan::test {

// A sign-in against the fake backend: real datasources over an in-memory keychain and store
// boxes, the consent services, error reports and analytics that send nothing, the project clock
// on a manual clock and a browser that only records what it was asked to open.
class AuthFixture : public ::testing::Test {
protected:
    static constexpr char kSteamId[] = "76561198000000001";
    static constexpr char kToken[] = "sess-token-9f3b27c1d8e4a6";

    AuthFixture() : clockScope(clock), backend(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        options.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            boxes[name] = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        local = std::make_shared<AuthLocalDataSource>(*storage, std::make_shared<KeychainCredentialStore>(&keychain));
        consentApi = std::make_unique<ConsentApiService>(local);
        consentService = std::make_unique<ConsentService>(*consentApi);
        sentry = std::make_unique<SentryService>(reportConsent);
        analytics = std::make_unique<AnalyticsService>(reportConsent, *storage);
        remote = std::make_shared<AuthRemoteDatasourceImpl>();

        // What a fresh account meets: no legal versions to compare, no consent record yet.
        backend.reply("GET", "/consent/legal-versions", FakeBackend::json(200, QJsonObject{}));
        backend.reply("GET", "/consent/records", FakeBackend::json(200, QJsonObject{{"records", QJsonArray{}}}));
        backend.reply("POST", "/posthog-mapping", FakeBackend::json(200, QJsonObject{}));
        backend.reply("POST", "/signup", FakeBackend::json(200, QJsonObject{}));
        makeProvider();
    }
    ~AuthFixture() override
    {
        // Requests sent without waiting (consent, mappings) end before the backend goes away.
        waitUntil([] { return HttpCall::liveCount() == 0; }, std::chrono::seconds{2});
        // A keychain operation runs to its end even without its caller, one queued step at a
        // time: let those steps run while the keychain and the store are still here.
        for (int i = 0; i < 10; ++i)
            drainEvents();
        SecretRedactor::clearSecrets();
    }

    void makeProvider()
    {
        AuthProvider::Collaborators with;
        with.consent = consentService.get();
        with.urlOpener = [this](const QUrl &url) {
            opened.append(url);
            return browserOpens;
        };
        with.reports = sentry.get();
        with.analytics = analytics.get();
        with.storage = storage.get();
        with.telemetry = &telemetry;
        provider = std::make_unique<AuthProvider>(remote, local, std::move(with));
    }

    // A completion that marks the sign-in as ended.
    AuthProvider::Done onFinished()
    {
        finished = false;
        return [this](const std::exception_ptr &) { finished = true; };
    }
    // Runs until the sign-in has ended (its session saved or cleared).
    void awaitFinished()
    {
        ASSERT_TRUE(waitUntil([this] { return finished; }));
        drainEvents();
    }
    void signInManually(const QString &token = QString::fromLatin1(kToken),
                        const QString &steamId = QString::fromLatin1(kSteamId))
    {
        provider->loginManually(token, steamId, onFinished());
        awaitFinished();
    }
    void deliver(const QUrl &link)
    {
        provider->handleAuthCallback(link, onFinished());
        awaitFinished();
    }

    // Starts a Steam sign-in and answers the nonce the browser was given.
    QString startSteamLogin()
    {
        provider->loginWithSteam();
        if (opened.isEmpty())
            return {};
        return QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    }

    static QUrl callback(const QList<QPair<QString, QString>> &items)
    {
        QUrlQuery query;
        for (const auto &[key, value] : items)
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(key)), QString::fromUtf8(QUrl::toPercentEncoding(value)));
        QUrl url(QStringLiteral("kestrevan://auth/callback"));
        url.setQuery(query);
        return url;
    }

    QStringList allConsole() const { return console.lines(); }

    ConsoleCapture console;
    ManualClock clock;
    ScopedClockOverride clockScope;
    FakeBackend backend;
    TempDir dir;
    RecordingErrorSink errors;
    std::map<QString, InMemoryKeyValueBox *> boxes;
    std::unique_ptr<StorageService> storage;
    InMemorySecureStorage keychain;
    std::shared_ptr<AuthLocalDataSource> local;
    std::unique_ptr<ConsentApiService> consentApi;
    std::unique_ptr<ConsentService> consentService;
    FakeConsent reportConsent;
    TelemetryService telemetry;
    std::unique_ptr<SentryService> sentry;
    std::unique_ptr<AnalyticsService> analytics;
    std::shared_ptr<AuthRemoteDatasourceImpl> remote;
    QList<QUrl> opened;
    bool browserOpens = true;
    bool finished = false;
    std::unique_ptr<AuthProvider> provider;
};

} // namespace kestrevan::test
