#include "core/errors/app_exception.h"
#include "core/errors/failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrevan;

TEST(AppException, TextFormsFollowTheKind)
{
    struct Case {
        std::function<std::unique_ptr<AppException>()> make;
        QString text;
    };
    const Case cases[] = {
        {[] { return std::make_unique<AppException>("boom"); }, "AppException: boom"},
        {[] { return std::make_unique<AppException>("boom", "C"); }, "AppException: boom (Code: C)"},
        {[] { return std::make_unique<ServerException>("bad", "500"); }, "ServerException: bad"},
        {[] { return std::make_unique<NetworkException>("down", "NO_CONNECTION"); }, "NetworkException: down"},
        {[] { return std::make_unique<TimeoutException>("slow"); }, "NetworkException: slow"},
        {[] { return std::make_unique<CacheException>("disk", "CACHE_WRITE_ERROR"); }, "CacheException: disk"},
        {[] { return std::make_unique<ValidationException>("Invalid Steam ID format", "INVALID_STEAM_ID"); },
         "ValidationException: Invalid Steam ID format"},
        {[] { return std::make_unique<NotFoundException>("gone", "MATCH_NOT_FOUND"); },
         "AppException: gone (Code: MATCH_NOT_FOUND)"},
        {[] { return std::make_unique<AuthException>("who"); }, "AuthException: who"},
        {[] { return std::make_unique<UnauthorizedException>("no", "UNAUTHORIZED"); }, "AuthException: no"},
    };
    for (const Case &c : cases) {
        const auto e = c.make();
        EXPECT_EQ(e->toString(), c.text);
        EXPECT_STREQ(e->what(), c.text.toUtf8().constData());
    }
}

TEST(AppException, KindsAreCaughtAsTheirParents)
{
    EXPECT_THROW(throw TimeoutException("slow"), NetworkException);
    EXPECT_THROW(throw UnauthorizedException("no"), AuthException);
    EXPECT_THROW(throw CacheException("disk"), AppException);
    EXPECT_THROW(throw NotFoundException("gone"), std::exception);
}

TEST(Failure, EqualityIgnoresTheKindButNotTheCode)
{
    EXPECT_EQ(NetworkFailure("x"), ServerFailure("x"));
    EXPECT_NE(NetworkFailure("x", "C"), NetworkFailure("x"));
    EXPECT_NE(NetworkFailure("x"), NetworkFailure("y"));
    EXPECT_EQ(qHash(NetworkFailure("x", "C")), qHash(ServerFailure("x", "C")));
}

TEST(Failure, KindSurvivesCopiesAndMatchesItsParents)
{
    const Failure timeout = TimeoutFailure("slow");
    EXPECT_EQ(timeout.kind(), FailureKind::Timeout);
    EXPECT_TRUE(timeout.is(FailureKind::Network));
    EXPECT_TRUE(timeout.is(FailureKind::Failure));
    EXPECT_FALSE(timeout.is(FailureKind::Server));
    EXPECT_TRUE(Failure(UnauthorizedFailure("no")).is(FailureKind::Auth));
    EXPECT_FALSE(Failure(AuthFailure("no")).is(FailureKind::Unauthorized));
}
