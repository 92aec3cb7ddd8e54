#include "core/errors/error_log.h"
#include "core/utils/secret_redactor.h"
#include "temp_dir.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class SecretRedactorTest : public ::testing::Test {
protected:
    void SetUp() override { SecretRedactor::clearSecrets(); }
    void TearDown() override { SecretRedactor::clearSecrets(); }
};

} // namespace

TEST_F(SecretRedactorTest, PatternRules)
{
    const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dGVzdHNpZ25hdHVyZQ");
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"no trigger word, long run kept", "value a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p6 done",
         "value a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p6 done"},
        {"json member keeps name, quotes and colon", R"({"api_key": "abc123", "n": 1})",
         R"({"api_key": "[REDACTED]", "n": 1})"},
        {"bearer header keeps the word Bearer", "Authorization: Bearer tok.en-value_1",
         "Authorization: Bearer [REDACTED]"},
        {"query string: only the password value", "https://h/x?user=bob&password=hunter22&next=1",
         "https://h/x?user=bob&password=[REDACTED]&next=1"},
        {"x-api-key with equals", "x-api-key=AbC123", "x-api-key=[REDACTED]"},
        {"X_API_KEY with colon keeps the capitals", "X_API_KEY: AbC123", "X_API_KEY: [REDACTED]"},
        {"prefixed tokens", "access_token=a1 refresh-token=b2 firebaseToken=c3 idtoken=d4",
         "access_token=[REDACTED] refresh-token=[REDACTED] firebaseToken=[REDACTED] idtoken=[REDACTED]"},
        {"client secret and secret", "client_secret='s1'; secret=s2",
         "client_secret='[REDACTED]'; secret=[REDACTED]"},
        {"name at the end of a longer word", "mypassword=x1", "mypassword=[REDACTED]"},
        {"value stops at a closing bracket", "[token=abc]", "[token=[REDACTED]]"},
        {"already redacted stays", "api_key=[REDACTED] token: [REDACTED]",
         "api_key=[REDACTED] token: [REDACTED]"},
        {"a name without separator is no secret", "the token expired", "the token expired"},
        {"json web token anywhere", "sent " + jwt + " to the server", "sent [REDACTED] to the server"},
        {"json web token as a value", "Authorization: Bearer " + jwt, "Authorization: Bearer [REDACTED]"},
        {"short JWT-like text kept", "eyJabc.def.ghi", "eyJabc.def.ghi"},
        {"empty", "", ""},
        {"basic scheme keeps the word Basic", "Authorization: Basic dXNlcjpwYXNzd29yZA==",
         "Authorization: Basic [REDACTED]"},
        // Digest credentials hold quotes: a credential after a scheme runs to the end of the line.
        {"token and digest schemes", "authorization=Token 9f8e7d\nAuthorization: Digest username=\"bob\", "
                                     "response=\"6629fae4\"",
         "authorization=Token [REDACTED]\nAuthorization: Digest [REDACTED]"},
        {"plain value runs to the end of the line", "password: correct horse battery staple\nnext line",
         "password: [REDACTED]\nnext line"},
        {"plain value ends where a quoted text closes", R"(msg="login with password=hunter 22" ok)",
         R"(msg="login with password=[REDACTED]" ok)"},
        {"an apostrophe does not end a plain value", "password: it's mine", "password: [REDACTED]"},
        {"json string value ends at its closing quote", R"({"password": "correct horse", "n": 1})",
         R"({"password": "[REDACTED]", "n": 1})"},
        {"json string value with an escaped quote", R"({"password":"a\"b c","n":1})",
         R"({"password":"[REDACTED]","n":1})"},
        {"json scheme value", R"({"Authorization":"Basic dXNl cjpw"})", R"({"Authorization":"Basic [REDACTED]"})"},
        {"json number value", R"({"token": 12345, "n": 1})", R"({"token": [REDACTED], "n": 1})"},
        {"escaped json", R"(body={\"api_key\":\"sk-123 456\",\"n\":1})",
         R"(body={\"api_key\":\"[REDACTED]\",\"n\":1})"},
        {"escaped json with an escaped quote inside", R"({\"secret\":\"a\\\"b c\",\"n\":1})",
         R"({\"secret\":\"[REDACTED]\",\"n\":1})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SecretRedactor::redact(c.text), c.expected) << c.name;
}

TEST_F(SecretRedactorTest, RegisteredSecrets)
{
    SecretRedactor::registerSecret(QStringLiteral("1234567")); // too short
    SecretRedactor::registerSecret(QStringLiteral("Zq8vLw3nPa"));
    SecretRedactor::registerSecret(QStringLiteral("Zq8vLw3nPa")); // once only
    SecretRedactor::registerSecret(std::nullopt);
    SecretRedactor::registerSecret(QStringLiteral("second-secret"));
    EXPECT_EQ(SecretRedactor::knownSecrets(), (QStringList{"Zq8vLw3nPa", "second-secret"}));

    // Inside a longer word, every occurrence, case-sensitive, without any trigger word.
    EXPECT_EQ(SecretRedactor::redact("xxZq8vLw3nPayy and Zq8vLw3nPa but not zq8vlw3npa 1234567"),
              "xx[REDACTED]yy and [REDACTED] but not zq8vlw3npa 1234567");

    // A list given to the call replaces the registered set; short entries in it are ignored.
    EXPECT_EQ(SecretRedactor::redact("Zq8vLw3nPa other-secret short1", QStringList{"other-secret", "short1"}),
              "Zq8vLw3nPa [REDACTED] short1");

    SecretRedactor::clearSecrets();
    EXPECT_TRUE(SecretRedactor::knownSecrets().isEmpty());
    EXPECT_EQ(SecretRedactor::redact("Zq8vLw3nPa"), "Zq8vLw3nPa");
}

TEST_F(SecretRedactorTest, ALongerSecretWinsOverOneThatStartsIt)
{
    SecretRedactor::registerSecret(QStringLiteral("abcdefgh"));
    SecretRedactor::registerSecret(QStringLiteral("abcdefgh-SESSION-77xx"));
    EXPECT_EQ(SecretRedactor::knownSecrets(), (QStringList{"abcdefgh", "abcdefgh-SESSION-77xx"}));

    EXPECT_EQ(SecretRedactor::redact("session abcdefgh-SESSION-77xx, launch abcdefgh"),
              "session [REDACTED], launch [REDACTED]");
    EXPECT_EQ(SecretRedactor::redact("session abcdefgh-SESSION-77xx",
                                     QStringList{"abcdefgh", "abcdefgh-SESSION-77xx"}),
              "session [REDACTED]");
}

TEST_F(SecretRedactorTest, PercentEncodedSecretsInNames)
{
    const QString secret = QStringLiteral("tok/en+Secret99");
    SecretRedactor::registerSecret(secret);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"raw", "http GET /auth/" + secret, "http GET /auth/[REDACTED]"},
        {"percent-encoded", "http GET /auth/" + encoded + "/done", "http GET /auth/[REDACTED]/done"},
        {"partly encoded", "http GET /auth/tok%2Fen+Secret99", "http GET /auth/[REDACTED]"},
        {"an encoded name-and-value", "http GET /cb?access_token%3Dabc123", "http GET /cb?access_token=[REDACTED]"},
        {"no secret keeps its encoding", "http GET /search/100%25%20done", "http GET /search/100%25%20done"},
    };
    for (const Case &c : cases) {
        const QString redacted = SecretRedactor::redactDecoded(c.text);
        EXPECT_EQ(redacted, c.expected) << c.name;
        EXPECT_FALSE(redacted.contains(encoded)) << c.name;
    }
}

TEST_F(SecretRedactorTest, RedactHeadersKeepsNamesAndOrder)
{
    const SecretRedactor::Headers in = {{"Content-Type", "application/json"},
                                        {"AUTHORIZATION", "Bearer x"},
                                        {"X-Api-Key", "k"},
                                        {"CooKie", "a=b"},
                                        {"X-Kestrevan-Os", "linux"}};
    const SecretRedactor::Headers expected = {{"Content-Type", "application/json"},
                                              {"AUTHORIZATION", "[REDACTED]"},
                                              {"X-Api-Key", "[REDACTED]"},
                                              {"CooKie", "[REDACTED]"},
                                              {"X-Kestrevan-Os", "linux"}};
    EXPECT_EQ(SecretRedactor::redactHeaders(in), expected);
    EXPECT_TRUE(SecretRedactor::redactHeaders({}).isEmpty());
}

TEST_F(SecretRedactorTest, SecretNames)
{
    for (const char *name : {"api_key", "X-API-KEY", "apikey", "access_token", "token", "Authorization",
                             "client-secret", "password", "user_password"})
        EXPECT_TRUE(SecretRedactor::isSecretName(name)) << name;
    for (const char *name : {"key", "token_count", "tokens", "steam_id", "cache_key", "reason"})
        EXPECT_FALSE(SecretRedactor::isSecretName(name)) << name;
}

TEST_F(SecretRedactorTest, TheErrorLogHoldsNoSecret)
{
    TempDir dir;
    SecretRedactor::registerSecret(QStringLiteral("per-launch-token-42"));
    ErrorLog::writeTo(dir.path(), "request failed with per-launch-token-42 and api_key=abc",
                      "#0 send password=hunter22\n#1 main");
    const QString log = QString::fromUtf8(dir.read(ErrorLog::kFileName));
    EXPECT_TRUE(log.contains("request failed with [REDACTED] and api_key=[REDACTED]")) << log.toStdString();
    EXPECT_TRUE(log.contains("#0 send password=[REDACTED]\n#1 main")) << log.toStdString();
    EXPECT_FALSE(log.contains("per-launch-token-42"));
}
