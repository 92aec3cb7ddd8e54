/*
 * Follows a link from raw bytes or command-line arguments to a consumer. Text becomes a QUrl only
 * if the parser accepts it, a shortened and redacted form is what gets logged, and a receiver
 * holds links until a handler can take them. The socket path is checked under different values of
 * XDG_RUNTIME_DIR. That variable and the registered secrets belong to the whole process, so the
 * tests that touch them clean up afterwards.
 */
#include "core/services/deep_links/deep_link.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/deep_links/deep_link_socket.h"
#include "core/utils/secret_redactor.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace kestrevan;
using namespace kestrevan::deep_links;

namespace {

TEST(DeepLink, AcceptsOnlyOurSchemeWithoutControlCharacters)
{
    struct Case {
        const char *name;
        QByteArray text;
        bool accepted;
    };
    // The prefix is 17 bytes long (9 for the scheme, 3 for "://", 5 for "auth/"), so the filler
    // brings the link to exactly kMaxLinkBytes. A different prefix needs a different number, or
    // the two cap cases no longer sit on either side of the limit.
    const QByteArray longest = "kestrevan://auth/" + QByteArray(kMaxLinkBytes - 17, 'a');
    // U+0085 is the two bytes c2 85, which is valid UTF-8, so it has to be refused as a control
    // character. A lone ff is refused earlier in principle: it is not UTF-8 at all.
    const Case cases[] = {
        {"sign-in callback", "kestrevan://auth/callback?state=s1&token=t1", true},
        {"scheme in capitals", "KESTREVAN://auth", true},
        {"no authority", "kestrevan:open", true},
        {"exactly the cap", longest, true},
        {"one byte over the cap", longest + "a", false},
        {"another scheme", "https://example.com/?kestrevan://x", false},
        {"scheme as a prefix of another", "kestrevanx://auth", false},
        {"no scheme", "auth/callback", false},
        {"empty", "", false},
        {"line break", "kestrevan://auth\n[DeepLink] forged", false},
        {"carriage return", "kestrevan://auth\r", false},
        {"tab", "kestrevan://auth\tx", false},
        {"delete", "kestrevan://auth\x7f", false},
        {"C1 control", "kestrevan://auth\xc2\x85", false},
        {"not UTF-8", "kestrevan://auth\xff", false},
        {"malformed URL", "kestrevan://[::1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> link = parseDeepLink(c.text);
        EXPECT_EQ(link.has_value(), c.accepted);
        if (link) {
            EXPECT_EQ(link->toEncoded(), QUrl::fromEncoded(c.text).toEncoded());
        }
    }
}

TEST(DeepLink, TakesTheFirstLinkAfterTheProgramName)
{
    // An option and a link of another scheme are passed over without ending the search, and the
    // second matching link is ignored.
    EXPECT_EQ(deepLinkFromArguments({"Kestrevan", "--verbose", "https://x", "kestrevan://a", "kestrevan://b"}),
              QUrl("kestrevan://a"));
    EXPECT_EQ(deepLinkFromArguments({"Kestrevan"}), std::nullopt);
    // The program's own name is never a link, whatever it looks like.
    EXPECT_EQ(deepLinkFromArguments({"kestrevan://a"}), std::nullopt);
}

TEST(DeepLink, LogTextShowsNeitherQueryNorFragmentNorRegisteredSecrets)
{
    SecretRedactor::registerSecret(QStringLiteral("hostsecret12345"));
    struct Case {
        const char *link;
        QString logged;
    };
    // With an authority the path is dropped as well; without one the path stays, cut before the
    // query. "%0A" stays encoded, so a link cannot begin a new line in the log.
    const Case cases[] = {
        {"kestrevan://auth/callback?state=abc&token=secrettoken#frag", "kestrevan://auth"},
        {"KESTREVAN:open/path?state=abc", "kestrevan:open/path"},
        {"kestrevan:a%0Ab", "kestrevan:a%0Ab"},
        {"kestrevan://hostsecret12345/x", "kestrevan://[REDACTED]"},
    };
    // The dereference needs a link the parser accepts; a refused one would be undefined behaviour,
    // not a failed expectation.
    for (const Case &c : cases)
        EXPECT_EQ(deepLinkLogText(*parseDeepLink(QByteArray(c.link))), c.logged) << c.link;
    SecretRedactor::clearSecrets();
}

// Changes XDG_RUNTIME_DIR for one scope and restores it in the destructor, so leaving the scope
// early is covered too. An empty optional means the variable is unset, which is kept apart from
// set but empty.
class ScopedRuntimeDir {
public:
    // The old value is read in the initialiser list, before the body overwrites the variable.
    explicit ScopedRuntimeDir(const std::optional<QByteArray> &value)
        : m_saved(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR"))
                                                                : std::nullopt)
    {
        set(value);
    }
    ~ScopedRuntimeDir() { set(m_saved); }

private:
    static void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv("XDG_RUNTIME_DIR", *value);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    std::optional<QByteArray> m_saved;
};

TEST(DeepLink, SocketLivesInTheUsersRuntimeFolderOrAPerUserTemporaryName)
{
    QTemporaryDir runtime;
    const QString fallback = QDir(QDir::tempPath()).filePath(QStringLiteral("kestrevan-links-%1").arg(::getuid()));
    struct Case {
        const char *name;
        std::optional<QByteArray> runtimeDir;
        QString expected;
    };
    std::vector<Case> cases = {
        {"own runtime folder", runtime.path().toUtf8(), runtime.filePath(QStringLiteral("kestrevan-links"))},
        {"unset", std::nullopt, fallback},
        {"empty", QByteArray(), fallback},
        {"relative", QByteArray("run/user"), fallback},
        {"missing", (runtime.path() + QStringLiteral("/gone")).toUtf8(), fallback},
    };
    // "/" normally belongs to root, so for other users it is an absolute, existing folder with the
    // wrong owner. For root it would be the caller's own folder, and the fallback would be the
    // wrong expectation.
    if (::getuid() != 0)
        cases.push_back({"another user's folder", QByteArray("/"), fallback});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRuntimeDir scope(c.runtimeDir);
        EXPECT_EQ(linkSocketPath(), c.expected);
    }
}

TEST(DeepLinkReceiver, HoldsLinksUntilAHandlerIsSetThenDeliversEachOnceInOrder)
{
    DeepLinkReceiver receiver;
    receiver.deliver(QUrl("kestrevan://1"));
    receiver.deliver(QUrl("kestrevan://2"));
    EXPECT_EQ(receiver.heldCount(), 2);

    QObject consumer;
    QList<QUrl> got;
    // Held links are handed over before setHandler returns, so 1 and 2 are already in the list
    // when 3 is delivered.
    receiver.setHandler(&consumer, [&](const QUrl &link) { got.append(link); });
    receiver.deliver(QUrl("kestrevan://3"));
    EXPECT_EQ(got, (QList<QUrl>{QUrl("kestrevan://1"), QUrl("kestrevan://2"), QUrl("kestrevan://3")}));
    EXPECT_EQ(receiver.heldCount(), 0);

    // Replacing the handler hands nothing over twice.
    QList<QUrl> second;
    receiver.setHandler(&consumer, [&](const QUrl &link) { second.append(link); });
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(got.size(), 3);
}

TEST(DeepLinkReceiver, HoldsLinksAgainWhenTheHandlersOwnerIsGone)
{
    DeepLinkReceiver receiver;
    int calls = 0;
    {
        // The consumer dies at the end of this block without clearHandler being called; the
        // receiver has to notice that by itself.
        QObject consumer;
        receiver.setHandler(&consumer, [&](const QUrl &) { ++calls; });
        EXPECT_TRUE(receiver.hasHandler());
    }
    EXPECT_FALSE(receiver.hasHandler());
    receiver.deliver(QUrl("kestrevan://late"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(receiver.heldCount(), 1);

    QObject next;
    QList<QUrl> got;
    receiver.setHandler(&next, [&](const QUrl &link) { got.append(link); });
    EXPECT_EQ(got, QList<QUrl>{QUrl("kestrevan://late")});
}

TEST(DeepLinkReceiver, AHandlerThatStepsAsideMidwayLeavesTheRestHeld)
{
    DeepLinkReceiver receiver;
    for (const char *link : {"kestrevan://1", "kestrevan://2", "kestrevan://3"})
        receiver.deliver(QUrl(link));
    QObject consumer;
    QList<QUrl> got;
    // The handler removes itself while the held links are being handed over, so the receiver has
    // to look for a handler again before each link. Link 1 is delivered; 2 and 3 stay held in
    // their order.
    receiver.setHandler(&consumer, [&](const QUrl &link) {
        got.append(link);
        receiver.clearHandler();
    });
    EXPECT_EQ(got, QList<QUrl>{QUrl("kestrevan://1")});
    EXPECT_EQ(receiver.heldCount(), 2);

    QList<QUrl> rest;
    receiver.setHandler(&consumer, [&](const QUrl &link) { rest.append(link); });
    EXPECT_EQ(rest, (QList<QUrl>{QUrl("kestrevan://2"), QUrl("kestrevan://3")}));
}

} // namespace
