// Writes the store without pause until it is killed, the way the application does: settings
// change in memory and the store's workers write them behind. Each state it writes is numbered:
// cache_box holds "n" and a text made from n, a feature cache an entry made from n. Every few
// states it asks for a flush and, once that is on disk, prints "FLUSHED <n>", so a test that kills
// it with SIGKILL knows the oldest state the files may hold afterwards.
//
//   store_kill_driver <store folder>

#include "core/services/cache_store.h"
#include "core/services/storage_service.h"
#include "core/errors/error_sink.h"
#include "core/utils/future_result.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace kestrevan;

namespace {

class PrintedErrors final : public ErrorSink {
public:
    void recordError(const QString &error, const QString &, const std::optional<QString> &) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(error));
    }
    void setCustomKey(const QString &, const QJsonValue &) override {}
};

QString textOf(qint64 n)
{
    return QString::number(n) + QLatin1Char(':') + QString(64 * 1024, QLatin1Char(char('a' + n % 26)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <store folder>\n", argv[0]);
        return 2;
    }
    PrintedErrors errors;
    StorageService store(errors, StorageService::Options{QString::fromLocal8Bit(argv[1]), {}});
    store.initialize();
    CacheStore &cache = store.featureCache(QStringLiteral("kill_test"), {4});
    qint64 n = store.getCachedString(QStringLiteral("n")).value_or(QStringLiteral("0")).toLongLong();

    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        ++n;
        store.cacheString(QStringLiteral("n"), QString::number(n));
        store.cacheString(QStringLiteral("text"), textOf(n));
        cache.put(QStringLiteral("entry_%1").arg(n % 6), textOf(n).toUtf8());
        if (n % 4 != 0)
            return;
        const qint64 flushed = n;
        QFuture<void> written = store.flush();
        onFutureResult(written, &app, [flushed, written]() mutable {
            try {
                written.waitForFinished();
            } catch (...) {
                std::fprintf(stderr, "flush of %lld failed\n", static_cast<long long>(flushed));
                return;
            }
            std::printf("FLUSHED %lld\n", static_cast<long long>(flushed));
            std::fflush(stdout);
        });
    });
    step.start(0);
    return app.exec();
}
