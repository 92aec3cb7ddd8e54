#pragma once

#include "core/network/network_sinks.h"
#include "core/network/static_data/static_data_disk_cache.h"
#include "core/network/static_data/static_data_result.h"
#include "core/services/storage_service.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrevan::test {

// What one asynchronous shared-data call delivered, and how often.
template <typename T> struct Got {
    std::optional<StaticDataResult<T>> result;
    int deliveries = 0;
    QThread *thread = nullptr;

    StaticDataCallback<T> callback()
    {
        return [this](const StaticDataResult<T> &r) {
            result = r;
            ++deliveries;
            thread = QThread::currentThread();
        };
    }
    bool arrived() const { return deliveries > 0; }
    bool ok() const { return result && result->isOk(); }
    const T &value() const { return result->value(); }
    QString error() const { return result ? result->errorText() : QStringLiteral("<nothing delivered>"); }
};

template <typename T> bool settle(const Got<T> &got)
{
    return waitUntil([&] { return got.arrived(); });
}

// The fixture's current store as the disk cache, so a test may swap the store under a client.
class FixtureDiskCache final : public StaticDataDiskCache {
public:
    explicit FixtureDiskCache(const std::unique_ptr<StorageService> &storage) : m_storage(storage) {}
    std::optional<QString> read(const QString &key) const noexcept override
    {
        return StorageServiceStaticDataDiskCache(*m_storage).read(key);
    }
    void write(const QString &key, const QString &text) const noexcept override
    {
        StorageServiceStaticDataDiskCache(*m_storage).write(key, text);
    }

private:
    const std::unique_ptr<StorageService> &m_storage;
};

// A manual clock, a recorder the requests are timed into, a real store in a temporary folder (the
// disk cache goes through it) and a loopback server that plays the static content host.
class StaticDataFixture : public ::testing::Test {
protected:
    StaticDataFixture() : clockOverride(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        server = std::make_unique<LoopbackHttpServer>();
        EXPECT_TRUE(server->listen());
    }

    // Swaps the store for one whose boxes live in memory: for tests that write many copies and
    // are not about the files.
    void useInMemoryStore()
    {
        StorageService::Options options;
        options.directory = dir.path();
        options.openBox = [](const QString &, const QString &name) {
            return std::make_unique<InMemoryKeyValueBox>(name);
        };
        storage.reset();
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
    }

    NetworkSinks sinks() { return NetworkSinks{&perf, {}}; }

    QString url(const QString &path) const { return server->url(path).toString(); }
    std::optional<QJsonObject> diskRecord(const QString &cacheKey) const
    {
        const auto text = storage->getCachedString(QStringLiteral("static_data:") + cacheKey);
        if (!text)
            return std::nullopt;
        return QJsonDocument::fromJson(text->toUtf8()).object();
    }

    ManualClock clock;
    ScopedClockOverride clockOverride;
    RecordingPerfRecorder perf;
    RecordingErrorSink errors;
    TempDir dir;
    std::unique_ptr<StorageService> storage;
    FixtureDiskCache disk{storage};
    std::unique_ptr<LoopbackHttpServer> server;
};

inline HttpResponse jsonResponse(const QByteArray &body, const QByteArray &etag = {},
                                 const QByteArray &cacheControl = {})
{
    HttpResponse response = HttpResponse::json(200, body);
    if (!etag.isEmpty())
        response.header("ETag", etag);
    if (!cacheControl.isEmpty())
        response.header("Cache-Control", cacheControl);
    return response;
}

} // namespace kestrevan::test
