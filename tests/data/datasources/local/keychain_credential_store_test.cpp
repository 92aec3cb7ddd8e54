#include "data/datasources/local/keychain_credential_store.h"
#include "in_memory_secure_storage.h"
#include "wait.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

using StoreResult = SecureCredentialStore::Result;
using Call = std::function<void(const KeychainCredentialStore &, QObject *, SecureCredentialStore::Done)>;

struct NamedCall {
    const char *name;
    Call call;
};

const NamedCall kCalls[] = {
    {"read", [](const auto &s, QObject *c, auto done) { s.read("api_key", c, std::move(done)); }},
    {"write", [](const auto &s, QObject *c, auto done) { s.write("api_key", "key-1", c, std::move(done)); }},
    {"remove", [](const auto &s, QObject *c, auto done) { s.remove("api_key", c, std::move(done)); }},
};

} // namespace

TEST(KeychainCredentialStore, ANullContextIsRefusedAtOnceWithoutTouchingTheKeychain)
{
    InMemorySecureStorage keychain;
    keychain.set("api_key", "kept");
    const KeychainCredentialStore withKeychain(&keychain);
    const KeychainCredentialStore withoutKeychain(nullptr); // the unavailable path
    for (const KeychainCredentialStore *store : {&withKeychain, &withoutKeychain}) {
        for (const NamedCall &c : kCalls) {
            SCOPED_TRACE(c.name);
            int answers = 0;
            StoreResult result{true, std::nullopt, {}};
            c.call(*store, nullptr, [&](const StoreResult &r) {
                ++answers;
                result = r;
            });
            // Answered before the call returned: there is no context to deliver a later answer to.
            EXPECT_EQ(answers, 1);
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(result.value.has_value());
            EXPECT_EQ(result.error, "no context to answer on");
            drainEvents();
            EXPECT_EQ(answers, 1);
        }
    }
    EXPECT_TRUE(keychain.operations().isEmpty());
    EXPECT_EQ(keychain.entries().value("api_key"), "kept");
}

TEST(KeychainCredentialStore, AValueWithANulCharacterIsRefusedBeforeWriting)
{
    // A keyring keeps text up to the first NUL: such a value would read back cut.
    struct Case {
        QString value;
        bool accepted;
    };
    const Case cases[] = {
        {QString::fromUtf16(u"key\0tail", 8), false},
        {QString(QChar(u'\0')), false},
        {QStringLiteral("tail") + QChar(u'\0'), false},
        {QStringLiteral("key-5f1c9a77e0"), true},
        {QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.size());
        InMemorySecureStorage keychain;
        keychain.set("api_key", "previous");
        const KeychainCredentialStore store(&keychain);
        QObject context;
        std::optional<StoreResult> result;
        store.write("api_key", c.value, &context, [&](const StoreResult &r) { result = r; });
        EXPECT_FALSE(result.has_value()); // answered later, like every other answer
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->ok, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(keychain.entries().value("api_key"), c.value);
        } else {
            EXPECT_EQ(result->error, "the value holds a NUL character, which the keychain cannot store");
            EXPECT_EQ(keychain.entries().value("api_key"), "previous");
            EXPECT_TRUE(keychain.operations().isEmpty());
        }
    }
}
