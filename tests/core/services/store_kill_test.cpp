#include "core/services/cache_store.h"
#include "core/services/file_key_value_box.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// What the driver writes for state n.
QString textOf(qint64 n)
{
    return QString::number(n) + QLatin1Char(':') + QString(64 * 1024, QLatin1Char(char('a' + n % 26)));
}

// One folder the driver is started on and killed in, round after round.
class KillLane {
public:
    KillLane(int rounds, quint32 seed) : m_roundsLeft(rounds), m_random(seed) {}
    ~KillLane()
    {
        if (m_driver) {
            m_driver->disconnect();
            m_driver->kill();
            m_driver->waitForFinished();
        }
    }

    void start()
    {
        // Called from the last driver's own signal: it goes later.
        if (m_driver) {
            m_driver->disconnect();
            m_driver.release()->deleteLater();
        }
        m_flushes = 0;
        m_flushedThisRound = 0;
        m_output.clear();
        m_killAfter = 1 + int(m_random.bounded(3));
        m_driver = std::make_unique<QProcess>();
        QObject::connect(m_driver.get(), &QProcess::readyReadStandardOutput, [this] { readLines(); });
        QObject::connect(m_driver.get(), &QProcess::finished, [this] { check(); });
        m_driver->start(QStringLiteral(KESTREVAN_STORE_KILL_DRIVER), {m_dir.path()});
    }

    bool done() const { return m_roundsLeft == 0 || !m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }
    qint64 lastFlushed() const { return m_lastFlushed; }

private:
    void readLines()
    {
        m_output += m_driver->readAllStandardOutput();
        qsizetype end;
        while ((end = m_output.indexOf('\n')) >= 0) {
            const QByteArray line = m_output.left(end);
            m_output.remove(0, end + 1);
            if (!line.startsWith("FLUSHED "))
                continue;
            m_flushedThisRound = line.mid(8).toLongLong();
            // Killed while it goes on writing: the kill lands anywhere in its next writes.
            if (++m_flushes == m_killAfter)
                m_driver->kill();
        }
    }

    void fail(const QString &why) { m_failure = QStringLiteral("round %1: %2").arg(m_round).arg(why); }

    void check()
    {
        ++m_round;
        if (m_driver->exitStatus() != QProcess::CrashExit || m_flushes < m_killAfter)
            return fail(QStringLiteral("the driver ended by itself: ") +
                        QString::fromLocal8Bit(m_driver->readAllStandardError()));
        m_lastFlushed = std::max(m_lastFlushed, m_flushedThisRound);

        auto box = FileKeyValueBox::open(m_dir.path(), QStringLiteral("cache_box"));
        if (box->recoveredFrom())
            return fail(QStringLiteral("torn box"));
        const qint64 n = box->get(QStringLiteral("n")).value_or(QJsonValue()).toString().toLongLong();
        if (n < m_lastFlushed)
            return fail(QStringLiteral("state %1 is older than %2, seen on disk").arg(n).arg(m_lastFlushed));
        if (box->get(QStringLiteral("text")) != QJsonValue(textOf(n)))
            return fail(QStringLiteral("state %1 is mixed from two writes").arg(n));
        box.reset();

        QStringList corrupt;
        CacheStore::Options options;
        options.directory = QDir(m_dir.filePath(QStringLiteral("caches"))).filePath(QStringLiteral("kill_test"));
        options.bounds = {4};
        options.reportCorruptEntry = [&](const QString &error, const QString &) { corrupt << error; };
        CacheStore cache(options);
        if (cache.keys().isEmpty())
            return fail(QStringLiteral("the feature cache is empty"));
        for (const QString &key : cache.keys()) {
            const QByteArray value = cache.get(key).value_or(QByteArray());
            const qint64 m = value.left(value.indexOf(':')).toLongLong();
            if (m % 6 != key.section(QLatin1Char('_'), 1).toInt() || value != textOf(m).toUtf8())
                return fail(key + QStringLiteral(" holds no state the driver wrote"));
        }
        if (!corrupt.isEmpty())
            return fail(corrupt.join(QLatin1Char('\n')));
        if (--m_roundsLeft > 0)
            start();
    }

    TempDir m_dir;
    int m_roundsLeft;
    int m_round = 0;
    QRandomGenerator m_random;
    std::unique_ptr<QProcess> m_driver;
    QByteArray m_output;
    int m_killAfter = 1;
    int m_flushes = 0;
    qint64 m_flushedThisRound = 0;
    qint64 m_lastFlushed = 0;
    QString m_failure;
};

} // namespace

// The driver (tests/support/store_kill_driver) writes the store without pause and is killed with
// SIGKILL after one to three flushes it reported, 200 times: four folders side by side, 50 rounds
// each. After each kill the files hold the last state the driver saw flushed, or a later one: never
// a torn box or cache entry, never nothing.
TEST(StoreKill, AfterEachKillTheFilesHoldTheLastFlushedStateOrALaterOne)
{
    std::vector<std::unique_ptr<KillLane>> lanes;
    for (quint32 lane = 0; lane < 4; ++lane)
        lanes.push_back(std::make_unique<KillLane>(50, 20240601 + lane));
    for (const auto &lane : lanes)
        lane->start();
    // 200 starts of a sanitizer build take minutes on two loaded cores; the limit only stops a hang.
    const bool finished = waitUntil(
        [&] { return std::all_of(lanes.begin(), lanes.end(), [](const auto &lane) { return lane->done(); }); }, 400s);
    for (const auto &lane : lanes) {
        EXPECT_EQ(lane->failure(), QString());
        EXPECT_GE(lane->lastFlushed(), 50 * 4) << "each round saw a flush";
    }
    ASSERT_TRUE(finished) << "the rounds did not end in time";
}
