/*
 * Exercises both ends of a local-socket exchange in which one process hands a link to a copy that
 * is already running: a sender writes the link as one line, and the server answers accepted or
 * refused and hangs up. Raw sockets play difficult senders against the real server, and a plain
 * QLocalServer plays the running copy against the real forwarder. Time limits run on a manual
 * clock, so a test reaches them with advance(), while waitUntil() and drainEvents() let real
 * socket events through. Cases about descriptor limits, floods and foreign owners use the
 * process's own limits and a helper program run as a child.
 */
#include "core/services/deep_links/deep_link.h"
#include "core/services/deep_links/deep_link_forwarder.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/deep_links/deep_link_server.h"
#include "core/services/deep_links/deep_link_socket.h"
#include "console_capture.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestrevan;
using namespace kestrevan::deep_links;
using namespace std::chrono_literals;
using Result = DeepLinkForwarder::Result;

namespace {

// Lowers this process's soft descriptor limit while it lives.
class ScopedDescriptorLimit {
public:
    // Never raises the limit: asking for 1024 where 256 is in force leaves 256. The hard limit
    // stays as it was, so the destructor can put the old soft limit back without privileges.
    explicit ScopedDescriptorLimit(rlim_t soft)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &m_saved), 0);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(soft, m_saved.rlim_cur);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    ScopedDescriptorLimit(const ScopedDescriptorLimit &) = delete;
    ScopedDescriptorLimit &operator=(const ScopedDescriptorLimit &) = delete;

private:
    rlimit m_saved{};
};

// Descriptors set aside: releasing them lets a test whose process ran out go on to report.
class DescriptorReserve {
public:
    explicit DescriptorReserve(int count)
    {
        for (int i = 0; i < count; ++i)
            m_fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    ~DescriptorReserve() { release(); }
    DescriptorReserve(const DescriptorReserve &) = delete;
    DescriptorReserve &operator=(const DescriptorReserve &) = delete;

    void release()
    {
        for (const int fd : m_fds)
            ::close(fd);
        // Makes a second call harmless, such as the destructor's after an explicit release.
        // Without it the same numbers would be closed again, and by then they may belong to other
        // files.
        m_fds.clear();
    }

private:
    std::vector<int> m_fds;
};

// The descriptor the next open would get: a limit at this number leaves none to open.
rlim_t lowestFreeDescriptor()
{
    // open() hands out the lowest free number, and the limit is one above the highest number
    // allowed. If this returns 23, then 0 to 22 are taken, and a limit of 23 permits no further
    // open.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    ::close(fd);
    return rlim_t(fd);
}

// Runs the test helper and returns the first line it prints (empty when it printed none in time).
QByteArray startHelper(QProcess &process, const QString &program, const QStringList &arguments,
                       std::chrono::milliseconds limit = std::chrono::seconds{10})
{
    process.start(program, arguments);
    QByteArray line;
    // Output can arrive in pieces, so it is gathered on each poll. A helper that exits early ends
    // the wait as well, instead of using up the whole limit. The result of the wait is not checked
    // here, since callers compare the returned text.
    test::waitUntil(
        [&] {
            line += process.readAllStandardOutput();
            return line.contains('\n') || process.state() == QProcess::NotRunning;
        },
        limit);
    return line;
}

class DeepLinkServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before listening, so links go straight to `delivered`; a receiver without a handler
        // holds them instead.
        receiver.setHandler(&context, [this](const QUrl &link) { delivered.append(link); });
        ASSERT_EQ(server.listen(path), DeepLinkServer::ListenResult::Listening);
    }

    // Connects a raw peer, writes `bytes` and returns it connected.
    std::unique_ptr<QLocalSocket> connectPeer(const QByteArray &bytes = {})
    {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(path);
        // The kernel completes the connect from the listen queue, so this returns although the
        // server has not accepted yet; that happens once the event loop runs.
        EXPECT_TRUE(peer->waitForConnected(5000));
        if (!bytes.isEmpty())
            peer->write(bytes);
        peer->flush();
        return peer;
    }

    // What the server answered before it closed the connection.
    static QByteArray answerOf(QLocalSocket &peer)
    {
        // Reads while waiting and once more after the close, since the last bytes may arrive
        // together with the hang-up.
        QByteArray answer;
        EXPECT_TRUE(test::waitUntil([&] {
            answer += peer.readAll();
            return peer.state() == QLocalSocket::UnconnectedState;
        }));
        return answer + peer.readAll();
    }

    // Uses a new forwarder for each link and keeps it alive until it has a result. A timeout fails
    // the expectation and is then reported as NoAnswer.
    Result forward(const QUrl &link, const QString &to)
    {
        DeepLinkForwarder forwarder(clock);
        forwarder.forward(to, link);
        EXPECT_TRUE(test::waitUntil([&] { return forwarder.result().has_value(); }));
        return forwarder.result().value_or(Result::NoAnswer);
    }

    // The server is built from the receiver and the clock, so it is declared after them and
    // destroyed before them; `path` needs `dir` in the same way.
    test::TempDir dir;
    test::ManualClock clock;
    QString path = dir.filePath(QStringLiteral("links"));
    QObject context;
    DeepLinkReceiver receiver;
    QList<QUrl> delivered;
    DeepLinkServer server{receiver, clock};
};

// The handler gets the complete link, query and fragment included, while the log may show no more
// than scheme and host, because the rest can carry login codes. The size is checked again after
// the exchange has closed, when a second delivery would have shown.
TEST_F(DeepLinkServerTest, AForwardedLinkReachesTheHandlerOnceAndIsAcknowledged)
{
    test::ConsoleCapture console;
    const QUrl link("kestrevan://auth/callback?state=st4te-value&code=c0de-value#frag");
    EXPECT_EQ(forward(link, path), Result::Delivered);
    EXPECT_EQ(delivered, QList<QUrl>{link});
    EXPECT_TRUE(test::waitUntil([&] { return server.openExchanges() == 0; }));
    EXPECT_EQ(delivered.size(), 1);

    EXPECT_TRUE(console.text().contains("[DeepLink] received kestrevan://auth")) << qPrintable(console.text());
    for (const char *secret : {"st4te-value", "c0de-value", "frag"})
        EXPECT_FALSE(console.text().contains(secret)) << secret;
}

TEST_F(DeepLinkServerTest, OnlyThisUserCanConnect)
{
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // 077 selects the permission bits of group and others: 0700 leaves 0 and passes, 0755 would
    // leave 055 and fail.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST_F(DeepLinkServerTest, RefusesWhatIsNotOneOfOurLinksWithoutDeliveringIt)
{
    struct Case {
        const char *name;
        QByteArray message;
    };
    const Case cases[] = {
        {"another scheme", "https://example.com/callback?state=x\n"},
        {"no line", "\n"},
        {"control character", "kestrevan://auth\x01x\n"},
        {"one byte over the cap", "kestrevan://" + QByteArray(kMaxLinkBytes - 11, 'a') + "\n"},
        {"over the cap without a line break", QByteArray(kMaxLinkBytes + 1, 'k')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = connectPeer(c.message);
        EXPECT_EQ(answerOf(*peer), kRefusedAnswer);
        EXPECT_EQ(server.openExchanges(), 0);
    }
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(DeepLinkServerTest, AnEndlessMessageIsCutOffAtTheCapWithoutWaitingForItsEnd)
{
    QList<bool> ended;
    // Watches the server's own verdict, false for refused, because a peer that is still busy
    // writing may not get to read an answer.
    QObject::connect(&server, &DeepLinkServer::exchangeEnded, [&](bool accepted) { ended.append(accepted); });
    auto peer = connectPeer(QByteArray(4 * 1024 * 1024, 'k'));
    // No time passes on the clock: the cap alone ends it, without waiting for the sender to finish.
    EXPECT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended, QList<bool>{false});
    EXPECT_TRUE(test::waitUntil([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(DeepLinkServerTest, APeerThatNeverFinishesIsEndedAtTheBoundedWait)
{
    struct Case {
        const char *name;
        QByteArray sent;
    };
    const Case cases[] = {{"silent", {}}, {"no line break", "kestrevan://auth"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = connectPeer(c.sent);
        // The exchange has to be open before the clock moves, or the time advanced would not count
        // towards its wait.
        ASSERT_TRUE(test::waitUntil([&] { return server.openExchanges() == 1; }));
        // One millisecond short of the limit the connection must still stand; draining events
        // gives an early close the chance to show up before the check.
        clock.advance(kExchangeTimeout - 1ms);
        test::drainEvents();
        EXPECT_EQ(peer->state(), QLocalSocket::ConnectedState);
        EXPECT_EQ(server.openExchanges(), 1);

        clock.advance(1ms);
        EXPECT_EQ(answerOf(*peer), kRefusedAnswer);
        EXPECT_EQ(server.openExchanges(), 0);
    }
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(DeepLinkServerTest, AcceptsTheLongestLinkAndOneSentWithAnImmediateHangUp)
{
    const QByteArray longest = "kestrevan://auth/" + QByteArray(kMaxLinkBytes - 17, 'a');
    auto peer = connectPeer(longest + "\n");
    EXPECT_EQ(answerOf(*peer), kAcceptedAnswer);

    QList<bool> ended;
    QObject::connect(&server, &DeepLinkServer::exchangeEnded, [&](bool accepted) { ended.append(accepted); });
    auto quitter = connectPeer("kestrevan://quick\n");
    // connectPeer() has already flushed the line to the kernel, so it outlasts the hang-up. The
    // link still counts as accepted although nobody is left to read the answer.
    quitter->abort();
    EXPECT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended, QList<bool>{true});
    EXPECT_EQ(delivered, (QList<QUrl>{QUrl::fromEncoded(longest), QUrl("kestrevan://quick")}));
}

// The second server learns of the first by connecting to it. The first sees that probe as an
// exchange without a link, so the test waits for it to close before forwarding. The other receiver
// must hold nothing, which shows that the name still leads to the first server.
TEST_F(DeepLinkServerTest, ASecondServerFindsTheLiveOneAndLeavesItWorking)
{
    DeepLinkReceiver otherReceiver;
    DeepLinkServer second(otherReceiver, clock);
    EXPECT_EQ(second.listen(path), DeepLinkServer::ListenResult::AnotherCopyRuns);
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(test::waitUntil([&] { return server.openExchanges() == 0; })); // the probe hung up

    EXPECT_EQ(forward(QUrl("kestrevan://still-here"), path), Result::Delivered);
    EXPECT_EQ(delivered, QList<QUrl>{QUrl("kestrevan://still-here")});
    EXPECT_EQ(otherReceiver.heldCount(), 0);
}

TEST_F(DeepLinkServerTest, WhenFullTheConnectionWaitingLongestMakesRoomForANewcomer)
{
    test::ConsoleCapture console;
    std::vector<std::unique_ptr<QLocalSocket>> stalled;
    // Peers are added one by one, each accepted before the next connects. That fixes their order
    // of arrival and makes stalled.front() the one that has waited longest.
    for (int i = 0; i < DeepLinkServer::kMaxOpenExchanges; ++i) {
        stalled.push_back(connectPeer());
        ASSERT_TRUE(test::waitUntil([&] { return server.openExchanges() == i + 1; }));
    }
    auto newcomer = connectPeer("kestrevan://newcomer\n");
    EXPECT_EQ(answerOf(*stalled.front()), kRefusedAnswer);
    EXPECT_EQ(answerOf(*newcomer), kAcceptedAnswer);
    EXPECT_EQ(delivered, QList<QUrl>{QUrl("kestrevan://newcomer")});
    for (size_t i = 1; i < stalled.size(); ++i)
        EXPECT_EQ(stalled[i]->state(), QLocalSocket::ConnectedState) << i;
    // The oldest was dropped and the newcomer has finished, so of a full house one place is now
    // free.
    EXPECT_EQ(server.openExchanges(), DeepLinkServer::kMaxOpenExchanges - 1);
}

// The flood of 1100 connections is larger than the limit of 1024 descriptors. A server that kept
// them all would run out, fail to accept and lose its socket, so it has to drop old ones as new
// ones come.
TEST_F(DeepLinkServerTest, KeepsReceivingLinksThroughAFloodOfStalledConnections)
{
    test::ConsoleCapture console; // a line for each dropped connection
    DescriptorReserve reserve(16); // so the test can still report should the server use up the rest
    // The usual per-process limit. The stalled peers live in a child, so only the server's ends
    // count here.
    ScopedDescriptorLimit limit(1024);
    QProcess flood;
    const QByteArray report = startHelper(flood, QStringLiteral(KESTREVAN_TEST_HELPER),
                                          {QStringLiteral("unix-stall"), path, QStringLiteral("1100")},
                                          std::chrono::seconds{120});
    // Frees 16 descriptors before the checks below, which need some of their own to forward a
    // link.
    reserve.release();
    EXPECT_EQ(report, "connected 1100\n");
    EXPECT_TRUE(test::waitUntil([&] { return server.openExchanges() == DeepLinkServer::kMaxOpenExchanges; }));
    EXPECT_TRUE(server.isListening());
    EXPECT_TRUE(QFileInfo::exists(path));

    // The server is still full at this point, so this link gets in by displacing a stalled
    // connection.
    EXPECT_EQ(forward(QUrl("kestrevan://after-the-flood"), path), Result::Delivered);
    EXPECT_EQ(delivered, QList<QUrl>{QUrl("kestrevan://after-the-flood")});
    // The helper keeps its connections open until its input closes.
    flood.closeWriteChannel();
    EXPECT_TRUE(flood.waitForFinished(10000));
}

// The peer must connect before the limit drops, since its own socket needs a descriptor too. The
// limit then ends with the inner scope, because listening again takes a new descriptor.
TEST_F(DeepLinkServerTest, ListensAgainAfterAFailedAcceptClosedTheSocket)
{
    test::ConsoleCapture console;
    auto peer = connectPeer(); // queued until the event loop runs the accept
    {
        // No descriptor left for the accept: Qt closes the server and removes its socket file.
        ScopedDescriptorLimit limit(lowestFreeDescriptor());
        test::drainEvents();
    }
    // Confirms that the accept really failed; had the server kept listening, the rest would prove
    // nothing about recovery.
    ASSERT_FALSE(server.isListening());
    ASSERT_FALSE(QFileInfo::exists(path));

    // The retry hangs on the manual clock and runs inside advance(), so the next line can check it
    // without waiting.
    clock.advance(DeepLinkServer::kRelistenInterval);
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(forward(QUrl("kestrevan://after-the-failure"), path), Result::Delivered);
    EXPECT_EQ(delivered, QList<QUrl>{QUrl("kestrevan://after-the-failure")});
}

TEST(DeepLinkServerListen, ReplacesASocketNobodyAnswersAt)
{
    test::TempDir dir;
    test::ManualClock clock;
    const QString path = dir.filePath(QStringLiteral("links"));
    // A socket file left by a copy that ended without removing it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The extra byte copies the terminating zero. The path has to fit into sun_path, which is
    // about a hundred bytes long, so the temporary folder's name must stay short.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
    // bind() creates the socket file, and closing the descriptor does not remove it. What remains
    // is a name that refuses every connect, and the server has to tell this from a live copy.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    DeepLinkReceiver receiver;
    DeepLinkServer server(receiver, clock);
    EXPECT_EQ(server.listen(path), DeepLinkServer::ListenResult::Listening);

    DeepLinkForwarder forwarder(clock);
    forwarder.forward(path, QUrl("kestrevan://after-stale"));
    ASSERT_TRUE(test::waitUntil([&] { return forwarder.result().has_value(); }));
    EXPECT_EQ(forwarder.result(), Result::Delivered);
    // This receiver has no handler, so it keeps the delivered link, and the count proves the
    // arrival.
    EXPECT_EQ(receiver.heldCount(), 1);
}

TEST(DeepLinkServerListen, FailsWhereNoSocketCanBeMade)
{
    test::TempDir dir;
    test::ManualClock clock;
    const QString file = dir.write(QStringLiteral("plain"), "x");
    DeepLinkReceiver receiver;
    DeepLinkServer server(receiver, clock);
    // The parent of this path is a plain file, so no socket can be created there and there is no
    // old one to replace.
    EXPECT_EQ(server.listen(file + QStringLiteral("/links")), DeepLinkServer::ListenResult::Failed);
    EXPECT_FALSE(server.isListening());
}

// A socket owned by someone else must lead to Failed: AnotherCopyRuns would hand links to that
// user, and replacing it would remove a file that is not ours. The test itself runs as root, which
// could delete the file in spite of the folder's sticky bit, so it is the server's own check that
// is being tested.
TEST(DeepLinkServerListen, AnotherUsersSocketAtTheNameIsNeitherOursNorReplaced)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "a listener under another uid needs root and setpriv";
    constexpr uid_t kNobody = 65534;
    // A shared folder like /tmp, where the fallback name lives.
    test::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString helper = dir.filePath(QStringLiteral("helper"));
    // Copied into the shared folder with mode 0755 so that the other uid can run it, wherever the
    // build folder may lie.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTREVAN_TEST_HELPER), helper));
    ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);
    const QString nobody = QString::number(kNobody);

    struct Case {
        const char *name;
        QStringList mode;
        const char *logged;
    };
    const Case cases[] = {
        {"idle", {}, "belongs to another user"},
        // A full queue keeps the connect from completing, so the peer cannot be checked.
        {"queue kept full", {QStringLiteral("full")}, "owner is unknown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own name, with blanks replaced: "queue kept full" becomes
        // "queue-kept-full".
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const QStringList asNobody{QStringLiteral("--reuid=") + nobody, QStringLiteral("--regid=") + nobody,
                                   QStringLiteral("--clear-groups")};
        QProcess squatter;
        // setpriv changes the uid and gid, drops the extra groups and then runs the helper.
        // Waiting for its line makes sure that the foreign socket exists before the server tries
        // the name.
        ASSERT_EQ(startHelper(squatter, setpriv,
                              asNobody + QStringList{helper, QStringLiteral("unix-listen"), path} + c.mode),
                  "listening\n")
            << squatter.readAllStandardError().constData();

        test::ConsoleCapture console;
        test::ManualClock clock;
        DeepLinkReceiver receiver;
        DeepLinkServer server(receiver, clock);
        EXPECT_EQ(server.listen(path), DeepLinkServer::ListenResult::Failed);
        EXPECT_FALSE(server.isListening());
        // Both cases end in Failed, so the log text is what shows which reason applied.
        EXPECT_TRUE(console.text().contains(c.logged)) << qPrintable(console.text());
        struct stat info{};
        // The file must still be there and still belong to the other uid; a replacement made by
        // this process would belong to root.
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, kNobody);

        squatter.closeWriteChannel();
        EXPECT_TRUE(squatter.waitForFinished(10000));
    }
}

// Puts a plain QLocalServer in the place of the running copy, so a test decides what is answered
// and when.
class DeepLinkForwarderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before listen(), as the option takes effect when the socket is created.
        peerServer.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(peerServer.listen(path));
    }

    // Accepts the forwarder's connection and returns what it sent once a full line arrived.
    QByteArray acceptLine()
    {
        // An existing `peer` is used again, so a test that expects a new connection sets it to
        // null first.
        EXPECT_TRUE(test::waitUntil([&] { return peerServer.hasPendingConnections() || peer; }));
        if (!peer)
            peer = peerServer.nextPendingConnection();
        QByteArray line;
        EXPECT_TRUE(test::waitUntil([&] {
            line += peer->readAll();
            return line.contains('\n');
        }));
        return line;
    }

    test::TempDir dir;
    test::ManualClock clock;
    QString path = dir.filePath(QStringLiteral("links"));
    QLocalServer peerServer;
    // Owned by peerServer, which deletes its connections along with itself; nothing here frees it.
    QLocalSocket *peer = nullptr;
    DeepLinkForwarder forwarder{clock};
};

TEST_F(DeepLinkForwarderTest, SendsTheLinkAsOneLineAndReadsTheAnswer)
{
    struct Case {
        QByteArray answer;
        Result result;
    };
    // An answer that is neither of the two known lines counts as NoAnswer and not as a refusal,
    // since it does not show what became of the link.
    const Case cases[] = {
        {kAcceptedAnswer, Result::Delivered},
        {kRefusedAnswer, Result::Refused},
        {"maybe\n", Result::NoAnswer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.constData());
        DeepLinkForwarder one(clock);
        one.forward(path, QUrl("kestrevan://auth?state=1"));
        // Without this, acceptLine() would read from the closed connection of the previous case.
        peer = nullptr;
        EXPECT_EQ(acceptLine(), "kestrevan://auth?state=1\n");
        peer->write(c.answer);
        peer->flush();
        // Closes once the pending answer has been written, so the forwarder can read it before it
        // sees the hang-up.
        peer->disconnectFromServer();
        ASSERT_TRUE(test::waitUntil([&] { return one.result().has_value(); }));
        EXPECT_EQ(one.result(), c.result);
    }
}

// The copy takes the link but stays silent. The clock has not moved since forward(), so the whole
// wait is still ahead: nothing may be reported at one millisecond before the limit, and NoAnswer
// must follow at the limit itself.
TEST_F(DeepLinkForwarderTest, GivesUpAtTheBoundedWaitWhenTheCopyNeverAnswers)
{
    QList<Result> results;
    QObject::connect(&forwarder, &DeepLinkForwarder::finished, [&](Result r) { results.append(r); });
    forwarder.forward(path, QUrl("kestrevan://auth"));
    acceptLine();
    clock.advance(kExchangeTimeout - 1ms);
    test::drainEvents();
    EXPECT_TRUE(results.isEmpty());

    clock.advance(1ms);
    EXPECT_EQ(results, QList<Result>{Result::NoAnswer});
    EXPECT_TRUE(test::waitUntil([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
    // Lets a second full wait go by to show that finished is emitted once, although the forwarder
    // still exists.
    clock.advance(kExchangeTimeout);
    test::drainEvents();
    EXPECT_EQ(results.size(), 1);
}

TEST(DeepLinkForwarderNoCopy, ReportsNoAnswerWhenNobodyListens)
{
    test::TempDir dir;
    test::ManualClock clock;
    QList<Result> results;
    DeepLinkForwarder forwarder(clock);
    // Connected before forward(), so a failure reported during that call would be caught as well.
    QObject::connect(&forwarder, &DeepLinkForwarder::finished, [&](Result r) { results.append(r); });
    forwarder.forward(dir.filePath(QStringLiteral("nobody")), QUrl("kestrevan://auth"));
    // The clock never moves here, so the result has to come from the failed connect and not from
    // the time limit. The events drained afterwards would reveal a second report.
    EXPECT_TRUE(test::waitUntil([&] { return !results.isEmpty(); }));
    test::drainEvents();
    EXPECT_EQ(results, QList<Result>{Result::NoAnswer});
}

} // namespace
