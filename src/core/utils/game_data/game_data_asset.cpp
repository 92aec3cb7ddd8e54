/*
 * Reads a JSON file once, decodes it, hands it to the fill function and tells everyone who waited.
 * A call to initialize() queues its caller, then either answers at once from the loaded state,
 * joins a running load or starts one; finish() ends each of these paths. The flags and the waiter
 * list have no lock, so they belong to the UI thread, and the worker gets copies instead of the
 * object.
 */
#include "core/utils/game_data/game_data_asset.h"

#include "core/utils/future_result.h"
#include "core/utils/ordered_json.h"

#include <QCoreApplication>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrevan {

GameDataAsset::GameDataAsset(QString resourcePath, Decode decode, bool wantKeyOrder, Fill fill)
    : m_resourcePath(std::move(resourcePath)), m_decode(decode), m_wantKeyOrder(wantKeyOrder), m_fill(std::move(fill))
{
}

QString GameDataAsset::path() const
{
    return m_testPath.isEmpty() ? m_resourcePath : m_testPath;
}

void GameDataAsset::resetForTesting()
{
    m_loaded = false;
    m_loading = false;
    // The test path goes too, so a test must set its path after the reset, not before.
    m_testPath.clear();
    m_waiters.clear();
    // Callbacks still waiting were dropped above without being run; the new number makes a decode
    // still on the worker drop its result as well.
    ++m_generation;
}

GameDataAsset::Decoded GameDataAsset::decode(const QByteArray &bytes, bool wantKeyOrder, QString *error)
{
    Decoded decoded;
    QJsonParseError parseError;
    decoded.document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("malformed JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return decoded;
    }
    // QJsonObject keeps its members sorted by key, so the order in the file can only be taken from
    // the raw bytes.
    if (wantKeyOrder && decoded.document.isObject())
        decoded.keyOrder = jsonObjectKeysInOrder(bytes);
    return decoded;
}

void GameDataAsset::initialize(QObject *context, GameDataDone done)
{
    // Queued before the state checks, so that finish() serves this caller too, whether the table
    // is loaded already or a running load ends later.
    m_waiters.append(Waiter{context ? context : QCoreApplication::instance(), std::move(done)});
    if (m_loaded) {
        finish(QString());
        return;
    }
    if (m_loading)
        return;
    m_loading = true;

    const QString file = path();
    QFile asset(file);
    if (!asset.open(QIODevice::ReadOnly)) {
        finish(QStringLiteral("cannot read game data %1: %2").arg(file, asset.errorString()));
        return;
    }
    const QByteArray bytes = asset.readAll();

    const quint64 generation = m_generation;
    auto complete = [this, file, generation](const Decoded &decoded, const QString &decodeError) {
        // A load begun at generation 0 that finds 1 after a reset stops here, leaving the table,
        // the flags and the waiters of a newer load alone.
        if (generation != m_generation)
            return;
        if (!decodeError.isEmpty()) {
            finish(QStringLiteral("cannot decode game data %1: %2").arg(file, decodeError));
            return;
        }
        // The flag is set only after the fill succeeds; after an error it stays false, and the
        // next initialize() reads the file again.
        const QString fillError = m_fill(decoded);
        if (!fillError.isEmpty()) {
            finish(QStringLiteral("game data %1 has the wrong shape: %2").arg(file, fillError));
            return;
        }
        m_loaded = true;
        finish(QString());
    };

    const bool wantKeyOrder = m_wantKeyOrder;
    if (m_decode == Decode::OnUiThread) {
        QString error;
        const Decoded decoded = decode(bytes, wantKeyOrder, &error);
        complete(decoded, error);
        return;
    }

    // The worker only decodes; the table is filled back here, on the UI thread.
    using Outcome = std::pair<Decoded, QString>;
    onFutureResult(QtConcurrent::run([bytes, wantKeyOrder] {
                       QString error;
                       Decoded decoded = decode(bytes, wantKeyOrder, &error);
                       return Outcome{std::move(decoded), error};
                   }),
                   QCoreApplication::instance(),
                   [complete](const Outcome &outcome) { complete(outcome.first, outcome.second); });
}

void GameDataAsset::finish(const QString &error)
{
    m_loading = false;
    // Taking the whole list at once means a waiter is served by one finish() only, and callers who
    // ask later start with an empty list.
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    const GameDataLoadResult result{error};
    for (const Waiter &waiter : waiters) {
        if (!waiter.done)
            continue;
        if (!waiter.context)
            continue;
        QMetaObject::invokeMethod(waiter.context.data(), [done = waiter.done, result] { done(result); }, Qt::QueuedConnection);
    }
}

} // namespace kestrevan
