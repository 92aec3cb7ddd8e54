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

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestrevan;
using namespace kestrevan::deep_links;
using namespace std::chrono_literals;
using Result = DeepLinkForwarder::Result;

namespace {

class DeepLinkServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver.setHandler(&context, [this](const QUrl &link) { delivered.append(link); });
        ASSERT_EQ(server.listen(path), DeepLinkServer::ListenResult::Listening);
    }

    // Connects a raw peer, writes `bytes` and returns it connected.
    std::unique_ptr<QLocalSocket> connectPeer(const QByteArray &bytes = {})
    {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(path);
        EXPECT_TRUE(peer->waitForConnected(5000));
        if (!bytes.isEmpty())
            peer->write(bytes);
        peer->flush();
        return peer;
    }

    // What the server answered before it closed the connection.
    static QByteArray answerOf(QLocalSocket &peer)
    {
        QByteArray answer;
        EXPECT_TRUE(test::waitUntil([&] {
            answer += peer.readAll();
            return peer.state() == QLocalSocket::UnconnectedState;
        }));
        return answer + peer.readAll();
    }

    Result forward(const QUrl &link, const QString &to)
    {
        DeepLinkForwarder forwarder(clock);
        forwarder.forward(to, link);
        EXPECT_TRUE(test::waitUntil([&] { return forwarder.result().has_value(); }));
        return forwarder.result().value_or(Result::NoAnswer);
    }

    test::TempDir dir;
    test::ManualClock clock;
    QString path = dir.filePath(QStringLiteral("links"));
    QObject context;
    DeepLinkReceiver receiver;
    QList<QUrl> delivered;
    DeepLinkServer server{receiver, clock};
};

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
        ASSERT_TRUE(test::waitUntil([&] { return server.openExchanges() == 1; }));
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
    quitter->abort();
    EXPECT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended, QList<bool>{true});
    EXPECT_EQ(delivered, (QList<QUrl>{QUrl::fromEncoded(longest), QUrl("kestrevan://quick")}));
}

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
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()) + 1);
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
    EXPECT_EQ(receiver.heldCount(), 1);
}

TEST(DeepLinkServerListen, FailsWhereNoSocketCanBeMade)
{
    test::TempDir dir;
    test::ManualClock clock;
    const QString file = dir.write(QStringLiteral("plain"), "x");
    DeepLinkReceiver receiver;
    DeepLinkServer server(receiver, clock);
    EXPECT_EQ(server.listen(file + QStringLiteral("/links")), DeepLinkServer::ListenResult::Failed);
    EXPECT_FALSE(server.isListening());
}

class DeepLinkForwarderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        peerServer.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(peerServer.listen(path));
    }

    // Accepts the forwarder's connection and returns what it sent once a full line arrived.
    QByteArray acceptLine()
    {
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
    QLocalSocket *peer = nullptr;
    DeepLinkForwarder forwarder{clock};
};

TEST_F(DeepLinkForwarderTest, SendsTheLinkAsOneLineAndReadsTheAnswer)
{
    struct Case {
        QByteArray answer;
        Result result;
    };
    const Case cases[] = {
        {kAcceptedAnswer, Result::Delivered},
        {kRefusedAnswer, Result::Refused},
        {"maybe\n", Result::NoAnswer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.constData());
        DeepLinkForwarder one(clock);
        one.forward(path, QUrl("kestrevan://auth?state=1"));
        peer = nullptr;
        EXPECT_EQ(acceptLine(), "kestrevan://auth?state=1\n");
        peer->write(c.answer);
        peer->flush();
        peer->disconnectFromServer();
        ASSERT_TRUE(test::waitUntil([&] { return one.result().has_value(); }));
        EXPECT_EQ(one.result(), c.result);
    }
}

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
    QObject::connect(&forwarder, &DeepLinkForwarder::finished, [&](Result r) { results.append(r); });
    forwarder.forward(dir.filePath(QStringLiteral("nobody")), QUrl("kestrevan://auth"));
    EXPECT_TRUE(test::waitUntil([&] { return !results.isEmpty(); }));
    test::drainEvents();
    EXPECT_EQ(results, QList<Result>{Result::NoAnswer});
}

} // namespace
