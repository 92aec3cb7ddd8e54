/*
 * Exercises the draining of hand-over folders: a drain renames a file to a ".sending" claim,
 * offers its JSON object to a handler, then deletes the file or puts it back according to the
 * answer. The tests write real files to a temporary folder, run drains on the Qt event loop until
 * the done callback reports a count, and compare the offers and the remaining file names with what
 * is expected. Claim age is set against a manual clock, so a claim becomes stale by advancing that
 * clock, not by waiting.
 */
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/coach/status/coach_status_json.h"

#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class CoachHandOverDrainTest : public ::testing::Test {
protected:
    // The object returned here is destroyed at the end of the statement that starts a drain, so a
    // drain that waits for an answer has to outlive it.
    CoachPersistedState state() const { return CoachPersistedState(CoachRuntimeDir(m_dir.path())); }

    // A hand-over file whose object names it, so the handler can tell which one it got.
    void entry(const QString &relative, QString name = {}) const
    {
        if (name.isEmpty())
            name = relative.section(u'/', -1);
        m_dir.write(relative, QJsonDocument(QJsonObject{{"n", name}}).toJson());
    }
    // A claimed file as a drain leaves it, claimed `age` ago on the project clock.
    void claimedAgo(const QString &relative, std::chrono::seconds age, const QString &name = {}) const
    {
        // Without a name, the object gets the one the file had before its claim: chopping the 8
        // characters of ".sending" turns "a.json.sending" into "a.json".
        entry(relative, name.isEmpty() ? relative.section(u'/', -1).chopped(8) : name);
        QFile file(m_dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The time is set after the content is written, because that write would stamp the file
        // with the real time instead of the manual clock's.
        ASSERT_TRUE(file.setFileTime(m_clock.wallNow().addSecs(-age.count()), QFileDevice::FileModificationTime));
    }
    QStringList files(const QString &folder = QStringLiteral("spool")) const
    {
        // Directories are listed too, so a test also notices when a drain removes a folder.
        return QDir(m_dir.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    // A handler that records the names it is offered and answers `answer` at once.
    CoachHandOverDrain::Handler answering(QStringList &offered, bool answer = true) const
    {
        // The list is captured by reference and must outlive the drain. The reply comes before the
        // handler returns, which covers the synchronous path.
        return [&offered, answer](const QJsonObject &object, const CoachHandOverDrain::Answer &reply) {
            offered.append(object.value("n").toString());
            reply(answer);
        };
    }

    // Runs one spool drain to its end and returns the delivered count, or -1, which no test
    // expects, if the done callback never came.
    int drainSpool(CoachHandOverDrain::Handler handler) const
    {
        std::optional<int> delivered;
        state().drainSpool(std::move(handler), nullptr, [&delivered](int count) { delivered = count; });
        EXPECT_TRUE(test::waitUntil([&] { return delivered.has_value(); }));
        return delivered.value_or(-1);
    }

    test::ManualClock m_clock;
    // Declared after m_clock because it refers to it: members are destroyed in reverse order, so
    // the override ends before its clock does.
    test::ScopedClockOverride m_override{m_clock};
    test::TempDir m_dir;
};

TEST_F(CoachHandOverDrainTest, OffersOnlyTheJsonFilesInNameOrderAndDeletesWhatWasDelivered)
{
    for (const QString &folder : {QStringLiteral("spool"), QStringLiteral("outbox")}) {
        SCOPED_TRACE(folder.toStdString());
        entry(folder + "/b.json");
        entry(folder + "/a.json");
        entry(folder + "/c.txt");
        entry(folder + "/A.JSON");
        claimedAgo(folder + "/d.json.sending", 0s); // another drain's claim
        // A directory with a matching name must be neither offered nor removed.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(folder + "/e.json"));

        QStringList offered;
        std::optional<int> delivered;
        auto done = [&delivered](int count) { delivered = count; };
        if (folder == QLatin1String("spool"))
            state().drainSpool(answering(offered), nullptr, done);
        else
            state().drainOutbox(answering(offered), nullptr, done);
        ASSERT_TRUE(test::waitUntil([&] { return delivered.has_value(); }));

        // "A.JSON" is missing here because the suffix is matched case-sensitively.
        EXPECT_EQ(offered, (QStringList{"a.json", "b.json"}));
        EXPECT_EQ(*delivered, 2);
        EXPECT_EQ(files(folder), (QStringList{"A.JSON", "c.txt", "d.json.sending", "e.json"}));
    }
}

TEST_F(CoachHandOverDrainTest, NothingToDrainInAMissingFolder)
{
    QStringList offered;
    // The done callback must still come, with 0, when there is no folder to list.
    EXPECT_EQ(drainSpool(answering(offered)), 0);
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(CoachHandOverDrainTest, AFileThatIsNoJsonObjectIsDeletedUncounted)
{
    m_dir.write("spool/a.json", "[1, 2]");
    m_dir.write("spool/b.json", "{\"n\": ");
    m_dir.write("spool/c.json", "{\"n\": \"\xff\"}");
    // The object is valid and trailing spaces are legal JSON, so size alone rejects this file: it
    // is 15 bytes over the limit, the length of the object.
    m_dir.write("spool/d.json", "{\"n\": \"d.json\"}" + QByteArray(int(kHandOverFileMaxBytes), ' '));
    entry("spool/e.json");

    QStringList offered;
    EXPECT_EQ(drainSpool(answering(offered)), 1);
    EXPECT_EQ(offered, QStringList{"e.json"});
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(CoachHandOverDrainTest, ARefusedOrFailingHandOverIsPutBackUnderItsName)
{
    entry("spool/a.json");
    QStringList offered;
    EXPECT_EQ(drainSpool(answering(offered, false)), 0);
    EXPECT_EQ(files(), QStringList{"a.json"});

    // An exception before any answer counts as a refusal and must not escape the drain.
    EXPECT_EQ(drainSpool([](const QJsonObject &, const CoachHandOverDrain::Answer &) {
                  throw std::runtime_error("offline");
              }),
              0);
    EXPECT_EQ(files(), QStringList{"a.json"});

    // Answered twice: only the first answer counts.
    EXPECT_EQ(drainSpool([](const QJsonObject &, const CoachHandOverDrain::Answer &reply) {
                  reply(false);
                  reply(true);
              }),
              0);
    EXPECT_EQ(files(), QStringList{"a.json"});

    // After three failed attempts the file is still whole and can be delivered.
    EXPECT_EQ(drainSpool(answering(offered, true)), 1);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(CoachHandOverDrainTest, TwoDrainsStartedTogetherDeliverEachFileOnce)
{
    const QStringList names{"a.json", "b.json", "c.json", "d.json", "e.json", "f.json"};
    for (const QString &name : names)
        entry("spool/" + name);

    // Answers come on a later turn, so the two drains interleave at every file.
    QStringList first, second;
    auto later = [](QStringList &offered) {
        return [&offered](const QJsonObject &object, const CoachHandOverDrain::Answer &reply) {
            offered.append(object.value("n").toString());
            // The reply is copied into the queued call, since the handler's reference to it need
            // not last until then.
            QMetaObject::invokeMethod(qApp, [reply] { reply(true); }, Qt::QueuedConnection);
        };
    };
    std::optional<int> firstCount, secondCount;
    state().drainSpool(later(first), nullptr, [&](int n) { firstCount = n; });
    state().drainSpool(later(second), nullptr, [&](int n) { secondCount = n; });
    ASSERT_TRUE(test::waitUntil([&] { return firstCount && secondCount; }));

    // Both drains must have had a share; if one took all the files, the checks below would pass
    // without any interleaving.
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(second.isEmpty());
    for (const QStringList &offered : {first, second}) {
        QStringList sorted = offered;
        sorted.sort();
        EXPECT_EQ(offered, sorted); // each drain goes in name order
    }
    QStringList all = first + second;
    all.sort();
    // Equality with the sorted names rules out both a file offered twice and a file left out.
    EXPECT_EQ(all, names);
    EXPECT_EQ(*firstCount + *secondCount, names.size());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(CoachHandOverDrainTest, AClaimLeftBehindIsDeliveredByTheNextDrainOnceItIsStale)
{
    // The two ages lie on either side of the staleness limit: 61 s is taken over, 59 s is left
    // alone.
    claimedAgo("spool/a.json.sending", 61s);
    claimedAgo("spool/b.json.sending", 59s);

    QStringList offered;
    EXPECT_EQ(drainSpool(answering(offered)), 1);
    EXPECT_EQ(offered, QStringList{"a.json"});
    EXPECT_EQ(files(), QStringList{"b.json.sending"});

    // Brings the second claim from 59 s to 61 s.
    m_clock.advance(2s);
    offered.clear();
    EXPECT_EQ(drainSpool(answering(offered)), 1);
    EXPECT_EQ(offered, QStringList{"b.json"});
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(CoachHandOverDrainTest, AStaleClaimGoesBeforeANewerFileOfItsNameAndNeverReplacesIt)
{
    claimedAgo("spool/a.json.sending", 61s, "old a");
    entry("spool/a.json", "new a");

    // Both refused: the old claim cannot go back under a taken name and keeps its claim; the
    // new file cannot be claimed meanwhile. Neither is lost.
    QStringList offered;
    EXPECT_EQ(drainSpool(answering(offered, false)), 0);
    EXPECT_EQ(offered, QStringList{"old a"});
    EXPECT_EQ(files(), (QStringList{"a.json", "a.json.sending"}));
    EXPECT_TRUE(m_dir.read("spool/a.json").contains("new a"));

    // Makes the claim stale again, even if the first drain renewed its time when it took it over.
    m_clock.advance(61s);
    offered.clear();
    // Delivering the old claim frees the claim name, so the same drain can go on to claim the new
    // file.
    EXPECT_EQ(drainSpool(answering(offered)), 2);
    EXPECT_EQ(offered, (QStringList{"old a", "new a"}));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(CoachHandOverDrainTest, AClaimWhoseHandlerIsStillRunningIsNeverTakenAgain)
{
    entry("spool/a.json");
    // Keeping the reply without calling it holds the drain open on its claim.
    CoachHandOverDrain::Answer pending;
    std::optional<int> slowCount;
    state().drainSpool([&](const QJsonObject &, const CoachHandOverDrain::Answer &reply) { pending = reply; },
                       nullptr, [&](int n) { slowCount = n; });
    ASSERT_TRUE(test::waitUntil([&] { return bool(pending); }));
    EXPECT_EQ(files(), QStringList{"a.json.sending"});

    // Far beyond the 61 s that make an abandoned claim available, so age alone must not decide
    // while its drain is alive.
    m_clock.advance(5min);
    QStringList offered;
    EXPECT_EQ(drainSpool(answering(offered)), 0);
    EXPECT_TRUE(offered.isEmpty());

    pending(true);
    ASSERT_TRUE(test::waitUntil([&] { return slowCount.has_value(); }));
    EXPECT_EQ(*slowCount, 1);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(CoachHandOverDrainTest, ADrainWhoseOwnerWentAwayLeavesItsClaimForALaterDrain)
{
    entry("spool/a.json");
    entry("spool/b.json");
    auto owner = std::make_unique<QObject>();
    CoachHandOverDrain::Answer pending;
    bool doneCalled = false;
    state().drainSpool([&](const QJsonObject &, const CoachHandOverDrain::Answer &reply) { pending = reply; },
                       owner.get(), [&](int) { doneCalled = true; });
    ASSERT_TRUE(test::waitUntil([&] { return bool(pending); }));
    owner.reset();
    pending(true); // too late: the drain is gone
    // Lets queued work run first, so that a done callback on its way would be seen by the next
    // check.
    test::drainEvents();
    EXPECT_FALSE(doneCalled);
    // The drain stopped where it was: the late answer did not delete the first file, and the
    // second was never claimed.
    EXPECT_EQ(files(), (QStringList{"a.json.sending", "b.json"}));

    QStringList offered;
    EXPECT_EQ(drainSpool(answering(offered)), 1); // not stale yet
    EXPECT_EQ(offered, QStringList{"b.json"});

    // With its drain gone, the claim falls under the ordinary age rule and is delivered once
    // stale.
    m_clock.advance(61s);
    offered.clear();
    EXPECT_EQ(drainSpool(answering(offered)), 1);
    EXPECT_EQ(offered, QStringList{"a.json"});
    EXPECT_TRUE(files().isEmpty());
}

} // namespace
