/*
 * Builds a GsiService whose homes, storage, options and view of the running game are all set by
 * the test. The constructor opens the storage before it makes the service, and options are handed
 * over at construction, so a test that changes them must call remake() afterwards. Asynchronous
 * answers are collected by await(), which runs the event loop until the callback fires, so tests
 * read as straight-line code.
 */
#pragma once

#include "core/services/coach/gsi/gsi_constants.h"
#include "core/services/coach/gsi/gsi_service.h"
#include "core/services/coach/gsi/local_gsi_auth_token_store.h"
#include "core/services/storage_service.h"

#include "fake_services.h"
#include "fake_steam_tree.h"
#include "in_memory_key_value_box.h"
#include "scoped_env.h"
#include "wait.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestrevan::test {

// A service over a fake Steam tree that is both the password-database home and HOME, a real store
// over memory boxes (opened), and a Dota-running answer the test sets.
class GsiServiceFixture : public ::testing::Test {
protected:
    // Relative to the root of the tree, not to its home, hence the leading "home/".
    static constexpr char kInstall[] = "home/.local/share/Steam/steamapps/common/dota 2 beta";

    GsiServiceFixture()
    {
        env.set("HOME", QFile::encodeName(tree.home()));
        storage->initialize();
        options.passwdHome = tree.home();
        remake();
    }

    // A new service with the current options.
    void remake()
    {
        // The lambda reads dotaRunning at the moment of the probe, so a test can flip it without
        // calling remake().
        service = std::make_unique<GsiService>(
            store,
            [this] {
                ++probes;
                return dotaRunning;
            },
            *storage, options);
    }

    std::unique_ptr<StorageService> makeStorage()
    {
        StorageService::Options storageOptions;
        storageOptions.directory = storageDir.path();
        storageOptions.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            // The storage owns the box; the map keeps a plain pointer, valid as long as that
            // storage keeps the box.
            boxes[name] = box.get();
            return box;
        };
        return std::make_unique<StorageService>(errors, storageOptions);
    }

    // Throws std::out_of_range when no storage has opened that box yet.
    InMemoryKeyValueBox &gsiBox() { return *boxes.at(QStringLiteral("gsi_box")); }

    // The answer of an asynchronous operation, after running the event loop for it.
    template <class T> T await(const std::function<void(std::function<void(T)>)> &start)
    {
        // When T is itself an optional, an answer of "no value" still fills the outer one and so
        // ends the wait.
        std::optional<T> answer;
        start([&answer](T value) { answer = std::move(value); });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // After a timeout the test is marked as failed but goes on with a default value.
        return answer.value_or(T{});
    }

    GsiResult create(const QString &folder)
    {
        return await<GsiResult>([&](auto done) { service->createGsiConfig(folder, done); });
    }
    std::optional<QString> prepare(int port)
    {
        return await<std::optional<QString>>(
            [&](auto done) { service->prepareAuthForCoachLaunch(port, done); });
    }

    // A file that is missing or unreadable gives the same empty array as an empty file.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    FakeSteamTree tree;
    ScopedEnv env;
    TempDir storageDir;
    RecordingErrorSink errors;
    std::map<QString, InMemoryKeyValueBox *> boxes;
    // makeStorage() runs during member initialisation and uses storageDir, errors and boxes, so
    // those must stay declared above. The store and the service refer to this object and are
    // declared below, so they are destroyed first.
    std::unique_ptr<StorageService> storage = makeStorage();
    LocalGsiAuthTokenStore store{*storage};
    GsiService::Options options;
    bool dotaRunning = false;
    int probes = 0;
    std::unique_ptr<GsiService> service;
};

} // namespace kestrevan::test
