#pragma once

#include "core/services/coach/gsi/gsi_service.h"
#include "core/services/coach/gsi/local_gsi_auth_token_store.h"
#include "core/services/key_value_box.h"
#include "core/services/storage_service.h"
#include "presentation/providers/gsi_setup_provider.h"

#include "../../core/services/coach/gsi/fake_steam_tree.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kestrevan::test {

// A box in memory that writes down each key it stored, in order.
class KeyLoggingBox final : public KeyValueBox {
public:
    KeyLoggingBox(const QString &name, QStringList &log) : m_inner(name), m_log(log) {}

    QString name() const override { return m_inner.name(); }
    std::optional<QJsonValue> get(const QString &key) const override { return m_inner.get(key); }
    QStringList keys() const override { return m_inner.keys(); }
    void put(const QString &key, const QJsonValue &value) override
    {
        m_inner.put(key, value);
        m_log.append(m_inner.name() + QLatin1Char(':') + key);
    }
    void remove(const QStringList &keys) override { m_inner.remove(keys); }
    void clear() override { m_inner.clear(); }
    void compact() override { m_inner.compact(); }

    void setFailWrites(bool fail) { m_inner.setFailWrites(fail); }

private:
    InMemoryKeyValueBox m_inner;
    QStringList &m_log;
};

// The set-up provider over a fake Steam tree in a temporary home (the password database's and
// HOME), a real game-state service and a real store over logging memory boxes, on a manual clock.
class GsiSetupFixture : public ::testing::Test {
protected:
    static inline const QString kSteamRoot = QStringLiteral("home/.local/share/Steam");
    static inline const QString kSecondLibrary = QStringLiteral("games/SteamLibrary");
    static inline const QString kSecondInstall =
        QStringLiteral("games/SteamLibrary/steamapps/common/dota 2 beta");

    GsiSetupFixture()
    {
        env.set("HOME", QFile::encodeName(tree.home()));
        StorageService::Options storageOptions;
        storageOptions.directory = storageDir.path();
        storageOptions.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<KeyLoggingBox>(name, writes);
            boxes[name] = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, storageOptions);
        storage->initialize();
        tokens = std::make_unique<LocalGsiAuthTokenStore>(*storage);
        GsiService::Options options;
        options.passwdHome = tree.home();
        gsi = std::make_unique<GsiService>(*tokens, [] { return false; }, *storage, options);
        provider = std::make_unique<GsiSetupProvider>(
            GsiSetupProvider::Dependencies{gsi.get(), storage.get(), &clock});
        QObject::connect(provider.get(), &GsiSetupProvider::changed, provider.get(),
                         [this] { steps.append({provider->state(), clock.now()}); });
        writes.clear();
    }

    // A Steam root whose library list names a second library, with the game only in the second.
    QString installInSecondLibrary()
    {
        tree.makeFolder(kSteamRoot + QStringLiteral("/steamapps"));
        tree.makeFolder(kSecondLibrary + QStringLiteral("/steamapps"));
        tree.writeLibraryFolders(kSteamRoot, {tree.path(kSteamRoot), tree.path(kSecondLibrary)});
        return QFileInfo(tree.makeDota(kSecondInstall)).canonicalFilePath();
    }

    // Runs the event loop and the manual clock, one timer at a time, until `done` holds.
    bool runUntil(const std::function<bool()> &done)
    {
        for (int round = 0; round < 50; ++round) {
            drainEvents();
            if (done())
                return true;
            if (clock.pendingTimers() > 0)
                clock.advanceToNextTimer();
            else
                waitUntil([&] { return done() || clock.pendingTimers() > 0; });
        }
        return done();
    }

    // Milliseconds on the clock from the first step recorded to `index`.
    qint64 msAt(int index) const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(steps.at(index).second - steps.at(0).second)
            .count();
    }
    QList<GsiSetupState> stepStates() const
    {
        QList<GsiSetupState> states;
        for (const auto &step : steps)
            states.append(step.first);
        return states;
    }

    FakeSteamTree tree;
    ScopedEnv env;
    TempDir storageDir;
    RecordingErrorSink errors;
    QStringList writes; // "box:key" of every value stored, in order
    std::map<QString, KeyLoggingBox *> boxes;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<LocalGsiAuthTokenStore> tokens;
    std::unique_ptr<GsiService> gsi;
    ManualClock clock;
    std::unique_ptr<GsiSetupProvider> provider;
    QList<std::pair<GsiSetupState, Clock::TimePoint>> steps;
};

} // namespace kestrevan::test
