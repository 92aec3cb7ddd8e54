#pragma once

#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrevan {

// How loading a game-data table ended.
struct GameDataLoadResult {
    QString error; // empty on success

    bool ok() const { return error.isEmpty(); }
};

using GameDataDone = std::function<void(const GameDataLoadResult &)>;

// One JSON asset behind a lookup table, loaded once. Loads are single-flight: callers that ask
// while a load runs wait for it. The table is filled on the UI thread and only then marked loaded,
// so a failed load can be repeated. Large files are decoded on a worker thread.
class GameDataAsset {
public:
    struct Decoded {
        QJsonDocument document;
        QStringList keyOrder; // top-level member names in document order, when asked for
    };
    // Checks the shape and fills the table; returns an error text, or empty on success. A
    // failed fill must leave the table as it was.
    using Fill = std::function<QString(const Decoded &)>;

    enum class Decode { OnUiThread, OnWorker };

    GameDataAsset(QString resourcePath, Decode decode, bool wantKeyOrder, Fill fill);

    // Loads unless already loaded; `done` runs once from the event loop unless `context` goes
    // first (no context: the application object).
    void initialize(QObject *context, GameDataDone done);
    bool isLoaded() const { return m_loaded; }

    QString path() const;
    // Test hooks: another file to read (empty: the bundled asset), and forgetting the load.
    void setPathForTesting(const QString &path) { m_testPath = path; }
    void resetForTesting();

private:
    struct Waiter {
        QPointer<QObject> context;
        GameDataDone done;
    };

    void finish(const QString &error);
    static Decoded decode(const QByteArray &bytes, bool wantKeyOrder, QString *error);

    QString m_resourcePath;
    QString m_testPath;
    Decode m_decode;
    bool m_wantKeyOrder;
    Fill m_fill;
    bool m_loaded = false;
    bool m_loading = false;
    quint64 m_generation = 0; // a reset orphans a load in flight
    QList<Waiter> m_waiters;
};

} // namespace kestrevan
