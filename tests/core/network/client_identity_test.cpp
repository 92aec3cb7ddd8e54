/*
 * Checks how the client identity is cleaned, formatted, detected and updated, and which hosts may
 * receive it. Raw values are sanitised for use in headers, then reduced further for the
 * User-Agent. Providers can later replace the app version and the patch number, while the platform
 * facts stay. The current identity and the backend host set are shared by the whole process, so
 * tests that override them must reset them before they end.
 */
#include "core/config/app_config.h"
#include "core/network/backend_endpoints.h"
#include "core/network/backend_hosts.h"
#include "core/network/client_identity.h"
#include "core/network/loopback_host.h"
#include "wait.h"

#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A null pointer gives an absent value, which is different from an empty text.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

struct SanitizeCase {
    std::optional<QString> in;
    std::optional<QString> out;
};

// The steps run in a fixed order: characters are replaced or dropped, white space is collapsed and
// trimmed, the text is cut to 64, then trimmed again. With 63 letters and " bcd" the cut leaves a
// space at the end, so 63 characters remain. A value with nothing left becomes absent, not empty.
// The DEL literal is split because the "b" after it would otherwise be read as part of the hex
// escape.
TEST(ClientIdentitySanitize, MakesValuesSafeForHeaders)
{
    const QString seventy(70, QLatin1Char('a'));
    const SanitizeCase cases[] = {
        {std::nullopt, std::nullopt},
        {text("1.4.2"), text("1.4.2")},
        {text("1.4\t.2"), text("1.4 .2")}, // control character -> space
        {text("a\x7f"
              "b"),
         text("a b")},                                              // DEL -> space
        {QString::fromUtf8("v\u00e9rsion \u2603"), text("vrsion")}, // beyond ASCII dropped
        {text("  a \n\n  b  "), text("a b")},                       // runs collapse, ends trimmed
        {seventy, QString(64, QLatin1Char('a'))},
        {QString(63, QLatin1Char('a')) + QStringLiteral(" bcd"),
         QString(63, QLatin1Char('a'))}, // cut, then trimmed
        {text(" \t "), std::nullopt},
        {QString::fromUtf8("\u00e9\u00e9"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClientIdentity::sanitize(c.in), c.out) << (c.in ? c.in->toStdString() : "<absent>");
}

struct AgentCase {
    ClientIdentity identity;
    QString userAgent;
};

// Parts of the User-Agent lose characters that would upset its syntax, so "1.4.2 (beta)" becomes
// "1.4.2beta" and "2/0;x" becomes "20x". Absent parts vanish together with their separators, but
// an empty system name reads "unknown". Patch 0 is a real value and is written out.
TEST(ClientIdentityUserAgent, BuildsProductPlatformAndPatch)
{
    const AgentCase cases[] = {
        {ClientIdentity(text("1.4.2"), 3, "macos", text("14.5"), text("x64")),
         "Kestrevan/1.4.2 (macOS 14.5; x64) patch/3"},
        {ClientIdentity(text("1.4.2"), 3, "linux", text("6.1.0"), text("x64")),
         "Kestrevan/1.4.2 (Linux 6.1.0; x64) patch/3"},
        {ClientIdentity(text("1.4.2 (beta)"), std::nullopt, "linux", std::nullopt, std::nullopt),
         "Kestrevan/1.4.2beta (Linux)"},
        {ClientIdentity(std::nullopt, std::nullopt, "macos", std::nullopt, std::nullopt),
         "Kestrevan (macOS)"},
        {ClientIdentity(std::nullopt, 0, "windows", text("10.0.19045"), text("arm64")),
         "Kestrevan (Windows 10.0.19045; arm64) patch/0"},
        {ClientIdentity(text("2/0;x"), std::nullopt, "haiku os", std::nullopt, text("riscv64")),
         "Kestrevan/20x (haikuos; riscv64)"},
        {ClientIdentity(std::nullopt, std::nullopt, "", std::nullopt, std::nullopt), "Kestrevan (unknown)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.identity.userAgent(), c.userAgent);

    // Every text has the full 64 characters and the patch is the largest 32-bit integer. Uncut,
    // this would come to 289 characters, so it tests the length limit at its worst.
    const ClientIdentity huge(QString(64, QLatin1Char('9')), 2147483647, QString(64, QLatin1Char('o')),
                              QString(64, QLatin1Char('1')), QString(64, QLatin1Char('a')));
    EXPECT_LE(huge.userAgent().size(), ClientIdentity::kMaxUserAgentLength);
}

// The same version appears in two forms: its own header keeps the space and the parentheses, with
// only the tab replaced, while the User-Agent drops them. Values that are absent send no header at
// all, so the count falls from seven to three.
TEST(ClientIdentityHeaders, SendsPresentValuesInOrder)
{
    const ClientIdentity full(text("1.4.2\t(beta)"), 0, "linux", text("6.1.0"), text("x64"));
    const ClientIdentity::Headers expected = {
        {"User-Agent", "Kestrevan/1.4.2beta (Linux 6.1.0; x64) patch/0"},
        {"X-Kestrevan-Client", "desktop"},
        {"X-Kestrevan-App-Version", "1.4.2 (beta)"},
        {"X-Kestrevan-Patch", "0"},
        {"X-Kestrevan-Os", "linux"},
        {"X-Kestrevan-Os-Version", "6.1.0"},
        {"X-Kestrevan-Arch", "x64"},
    };
    EXPECT_EQ(full.headers(), expected);

    const ClientIdentity bare(std::nullopt, std::nullopt, "linux", std::nullopt, std::nullopt);
    const ClientIdentity::Headers minimal = {
        {"User-Agent", "Kestrevan (Linux)"}, {"X-Kestrevan-Client", "desktop"}, {"X-Kestrevan-Os", "linux"}};
    EXPECT_EQ(bare.headers(), minimal);
}

TEST(ClientIdentityPlatform, ParsesVersionTextsAndAbiNames)
{
    // The number is found differently for each system. On Windows the quoted product name, with
    // its own 10, is skipped and the build is joined on, giving 10.0.19045; on macOS the build is
    // left out; on Linux the number ends at the first dash.
    struct VersionCase {
        const char *os;
        const char *text;
        std::optional<QString> version;
    } versions[] = {
        {"macos", "Version 14.5 (Build 23F79)", text("14.5")},
        {"macos", "Version 15 (Build 24A335)", text("15")},
        {"windows", "\"Windows 10 Pro\" 10.0 (Build 19045)", text("10.0.19045")},
        {"linux", "Linux 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1", text("6.1.0")},
        {"linux", "no digits here", std::nullopt},
    };
    for (const auto &c : versions)
        EXPECT_EQ(ClientIdentity::parseOsVersion(QString::fromLatin1(c.os), QString::fromLatin1(c.text)),
                  c.version)
            << c.text;

    // The architecture is what follows the underscore, or the whole name if there is none. If
    // nothing follows, the result is "unknown".
    EXPECT_EQ(ClientIdentity::archFromAbi("linux_x64"), "x64");
    EXPECT_EQ(ClientIdentity::archFromAbi("macos_arm64"), "arm64");
    EXPECT_EQ(ClientIdentity::archFromAbi("riscv64"), "riscv64");
    EXPECT_EQ(ClientIdentity::archFromAbi("linux_"), "unknown");
}

// Runs against the real machine, so it holds only on Linux. Detection leaves version and patch
// absent; those come through initialize().
TEST(ClientIdentityPlatform, DetectsThisMachineAsLinux)
{
    const ClientIdentity detected = ClientIdentity::detect();
    EXPECT_EQ(detected.os(), "linux");
    EXPECT_FALSE(detected.appVersion().has_value());
    EXPECT_FALSE(detected.patchNumber().has_value());
    ASSERT_TRUE(detected.osVersion().has_value());
    EXPECT_TRUE(detected.osVersion()->contains(QLatin1Char('.')));
    ASSERT_TRUE(detected.arch().has_value());
    EXPECT_FALSE(detected.arch()->contains(QLatin1Char('_'))); // "x64", not "x86_64"
    EXPECT_TRUE(detected.userAgent().startsWith(QLatin1String("Kestrevan (Linux ")));
}

// Starts from a known identity, so that a test can tell a value that was kept from one that was
// replaced.
class ClientIdentityInitializeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClientIdentity::setCurrentForTesting(
            ClientIdentity(text("0.9.0"), 1, "linux", text("6.1.0"), text("x64")));
    }
    void TearDown() override { ClientIdentity::setCurrentForTesting(std::nullopt); }

    // Returns nothing because ASSERT_TRUE needs a void function. If it fails, it leaves only this
    // helper, and the calling test goes on.
    static void run(ClientIdentity::AppVersionProvider version, ClientIdentity::PatchNumberProvider patch)
    {
        QFuture<void> done = ClientIdentity::initialize(std::move(version), std::move(patch));
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    }
};

TEST_F(ClientIdentityInitializeTest, TakesProvidedValuesAndKeepsPlatformFacts)
{
    run([] { return QtFuture::makeReadyFuture(text("1.4.2")); },
        [] { return QtFuture::makeReadyFuture(std::optional<int>(0)); });
    const ClientIdentity now = ClientIdentity::current();
    EXPECT_EQ(now, ClientIdentity(text("1.4.2"), 0, "linux", text("6.1.0"), text("x64")));
}

// The two providers are independent: the failure or silence of one does not stop the other's value
// from being taken. The first lambda must spell out its return type, since a body that only throws
// would be deduced as void.
TEST_F(ClientIdentityInitializeTest, FailingProvidersKeepEarlierValues)
{
    // One throws before giving a future, the other fails inside its future.
    run([]() -> QFuture<std::optional<QString>> { throw std::runtime_error("no package info"); },
        [] {
            QPromise<std::optional<int>> promise;
            promise.start();
            promise.setException(std::make_exception_ptr(std::runtime_error("no patch")));
            promise.finish();
            return promise.future();
        });
    EXPECT_EQ(ClientIdentity::current().appVersion(), text("0.9.0"));
    EXPECT_EQ(ClientIdentity::current().patchNumber(), 1);

    // A provider that answers nothing also keeps the earlier value.
    run([] { return QtFuture::makeReadyFuture(text("2.0.0")); },
        [] { return QtFuture::makeReadyFuture(std::optional<int>()); });
    EXPECT_EQ(ClientIdentity::current().appVersion(), text("2.0.0"));
    EXPECT_EQ(ClientIdentity::current().patchNumber(), 1);
}

// Case is ignored and IPv6 brackets are accepted, but the whole name must match: a longer name
// that begins with "localhost" is refused, and so are other addresses in the 127 range.
TEST(LoopbackHost, NamesOnlyTheLoopbackSpellings)
{
    for (const char *host : {"127.0.0.1", "localhost", "LocalHost", "::1", "[::1]"})
        EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"", "127.0.0.2", "localhost.example.com", "0.0.0.0", "functions.kestrevan.app"})
        EXPECT_FALSE(isLoopbackHost(QString::fromLatin1(host))) << host;
}

// The public bucket and the static content are fetched from hosts outside the set, so requests to
// them carry no identity. QUrl gives host names in lower case, hence the explicit upper-case check
// at the end.
TEST(BackendHosts, HoldTheServiceHostsOnly)
{
    const BackendEndpoints endpoints = BackendEndpoints::current();
    const QSet<QString> hosts = kestrevanBackendHosts();
    for (const QString &url : {endpoints.backendApi, endpoints.secondBackendApi, endpoints.cloudFunctions,
                               endpoints.goalSettingService, endpoints.sessionSummaryService})
        EXPECT_TRUE(hosts.contains(QUrl(url).host())) << url.toStdString();
    for (const QString &url : {endpoints.publicBucket, AppConfig::staticContentBaseUrl()}) {
        EXPECT_FALSE(hosts.contains(QUrl(url).host())) << url.toStdString();
        EXPECT_FALSE(isKestrevanBackendHost(QUrl(url).host())) << url.toStdString();
    }
    EXPECT_TRUE(isKestrevanBackendHost(QUrl(endpoints.cloudFunctions).host().toUpper()));
}

TEST(BackendHosts, IdentityHeadersNeverGoToLoopbackOrForeignHosts)
{
    ClientIdentity::setCurrentForTesting(
        ClientIdentity(text("1.4.2"), 3, "linux", text("6.1.0"), text("x64")));
    setKestrevanBackendHostsForTesting(
        QSet<QString>{"127.0.0.1", "localhost", "127.0.0.2", "api.example.test"});

    EXPECT_EQ(clientIdentityHeadersFor(QUrl("https://api.example.test/player/1")).size(), 7);
    EXPECT_EQ(clientIdentityHeadersFor(QUrl("http://127.0.0.2:9000/x")).size(), 7);
    for (const char *url :
         {"http://127.0.0.1:39144/health", "http://localhost:39144/health", "http://[::1]:80/",
          "https://static.example.test/shared-data/v1/index.json", "not a url"})
        EXPECT_TRUE(clientIdentityHeadersFor(QUrl(QString::fromLatin1(url))).isEmpty()) << url;

    // There is no fixture to clean up here, so the overrides are undone by hand. The checks above
    // use EXPECT, which lets the test reach these lines even after a failure.
    setKestrevanBackendHostsForTesting(std::nullopt);
    ClientIdentity::setCurrentForTesting(std::nullopt);
}

} // namespace
