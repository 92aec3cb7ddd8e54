#include "core/services/coach/launch/coach_ports.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace kestrevan;

namespace {

// Real listening sockets on 127.0.0.1 standing in for other programs that hold ports.
class PortHolder {
public:
    // True when `port` is now held by this object, or was already held by someone else.
    bool hold(int port)
    {
        auto server = std::make_unique<QTcpServer>();
        if (server->listen(QHostAddress::LocalHost, quint16(port))) {
            m_servers.push_back(std::move(server));
            return true;
        }
        return server->serverError() == QAbstractSocket::AddressInUseError;
    }
    void releaseAll() { m_servers.clear(); }

private:
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
};

bool isFree(int port)
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, quint16(port));
}

// A base with all 20 ports of its range free right now, away from the coach's own defaults.
int freeRange()
{
    for (int base = 45000; base < 60000; base += PortAllocator::kRangeSize) {
        bool allFree = true;
        for (int p = base; allFree && p < base + PortAllocator::kRangeSize; ++p)
            allFree = isFree(p);
        if (allFree)
            return base;
    }
    return 0;
}

class CoachPortsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CoachPorts::setWebhook(CoachPorts::kWebhookBase);
        CoachPorts::setCoachHttp(CoachPorts::kCoachHttpBase);
        CoachPorts::setGsi(CoachPorts::kGsiBase);
    }
};

TEST_F(CoachPortsTest, FindFreeAnswersTheFirstPortOfTheRangeThatIsNotHeld)
{
    struct Case {
        const char *name;
        std::vector<int> held; // offsets from the base
        int expected;          // offset of the answer
    };
    std::vector<int> all;
    for (int i = 0; i < PortAllocator::kRangeSize; ++i)
        all.push_back(i);
    const std::vector<Case> cases = {
        {"nothing held", {}, 0},
        {"first held", {0}, 1},
        {"first two held", {0, 1}, 2},
        {"a gap after the first", {0, 2}, 1},
        {"only the last free", std::vector<int>(all.begin(), all.end() - 1), 19},
        {"all twenty held: the first port itself", all, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int base = freeRange();
        ASSERT_NE(base, 0) << "no free range of 20 ports on this machine";
        PortHolder holder;
        for (int offset : c.held)
            ASSERT_TRUE(holder.hold(base + offset));
        EXPECT_EQ(PortAllocator::findFree(base), base + c.expected);
    }
}

TEST_F(CoachPortsTest, FindFreeNeverProbesPastTheTopPort)
{
    constexpr int first = PortAllocator::kMaxPort - 5;
    PortHolder holder;
    for (int p = first; p <= PortAllocator::kMaxPort; ++p) {
        if (!holder.hold(p))
            GTEST_SKIP() << "cannot hold port " << p;
    }
    // The six ports up to 65535 are all held: the answer is the first port, not one past the top.
    EXPECT_EQ(PortAllocator::findFree(first), first);
}

TEST_F(CoachPortsTest, FindFreeRefusesAFirstPortOutsideTheValidRange)
{
    for (int first : {0, -1, PortAllocator::kMaxPort + 1}) {
        SCOPED_TRACE(first);
        EXPECT_THROW(PortAllocator::findFree(first), std::invalid_argument);
    }
}

TEST_F(CoachPortsTest, HeldControlPortMovesTheLaunchToTheNextAndLogsTheConflict)
{
    PortHolder holder;
    ASSERT_TRUE(holder.hold(CoachPorts::kCoachHttpBase));
    if (!isFree(CoachPorts::kCoachHttpBase + 1) || !isFree(CoachPorts::kGsiBase))
        GTEST_SKIP() << "another program holds 39145 or 19151";

    QStringList logged;
    CoachPorts::chooseLaunchPorts([&](const QString &line) { logged << line; });

    EXPECT_EQ(CoachPorts::coachHttp(), 39145);
    EXPECT_EQ(CoachPorts::gsi(), 19151);
    EXPECT_EQ(logged, QStringList{QStringLiteral(
                          "⚠ Port conflict detected — using webhook=18100 coach_http=39145 gsi=19151 "
                          "(defaults 18100/39144/19151).")});

    // The moved port stays in force after the holder lets go, so the next launch's stop reaches the
    // coach where it listens; that launch then probes again from the default.
    holder.releaseAll();
    EXPECT_EQ(CoachPorts::coachHttp(), 39145);
    logged.clear();
    CoachPorts::chooseLaunchPorts([&](const QString &line) { logged << line; });
    EXPECT_EQ(CoachPorts::coachHttp(), 39144);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(CoachPortsTest, AllTwentyControlPortsHeldStartsTheCoachOnTheDefault)
{
    PortHolder holder;
    for (int p = CoachPorts::kCoachHttpBase; p < CoachPorts::kCoachHttpBase + PortAllocator::kRangeSize; ++p)
        ASSERT_TRUE(holder.hold(p));
    CoachPorts::setCoachHttp(39150);

    QStringList logged;
    CoachPorts::chooseLaunchPorts([&](const QString &line) { logged << line; });

    EXPECT_EQ(CoachPorts::coachHttp(), CoachPorts::kCoachHttpBase);
}

TEST_F(CoachPortsTest, ConflictLineNamesEveryPortWhenOnlyTheWebhookMoved)
{
    EXPECT_EQ(CoachPorts::conflictLine(), std::nullopt);
    CoachPorts::setWebhook(18101);
    EXPECT_EQ(CoachPorts::conflictLine(),
              QStringLiteral("⚠ Port conflict detected — using webhook=18101 coach_http=39144 gsi=19151 "
                             "(defaults 18100/39144/19151)."));
}

} // namespace
