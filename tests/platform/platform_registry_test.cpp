/*
 * Checks the registry's lookup and ordering rules with placeholder services and an in-memory
 * secure storage. get() returns whatever is registered for a kind, while find() gives a typed
 * pointer and skips unavailable services.
 */
#include "platform/platform_registry.h"
#include "platform/secure_storage.h"
#include "in_memory_secure_storage.h"

#include <gtest/gtest.h>

using namespace kestrevan::platform;

TEST(PlatformRegistry, PlaceholdersAreFoundButNotAvailable)
{
    PlatformRegistry registry;
    registry.registerService(std::make_shared<UnavailableService>(ServiceKind::SecureStorage));
    ASSERT_NE(registry.get(ServiceKind::SecureStorage), nullptr);
    EXPECT_FALSE(registry.get(ServiceKind::SecureStorage)->isAvailable());
    // The placeholder is not a SecureStorage, so find() has to return null here and not a wrongly
    // typed pointer.
    EXPECT_EQ(registry.find<SecureStorage>(ServiceKind::SecureStorage), nullptr);
    EXPECT_EQ(registry.get(ServiceKind::Hotkeys), nullptr);
}

TEST(PlatformRegistry, ReplacingAServiceKeepsItsPlaceInTheOrder)
{
    PlatformRegistry registry;
    registry.registerService(std::make_shared<UnavailableService>(ServiceKind::DeepLinks));
    registry.registerService(std::make_shared<UnavailableService>(ServiceKind::SecureStorage));
    registry.registerService(std::make_shared<UnavailableService>(ServiceKind::WindowManager));
    auto fake = std::make_shared<kestrevan::test::InMemorySecureStorage>();
    // Registers under a kind already taken: the fake replaces the placeholder and keeps the second
    // place in the order.
    registry.registerService(fake);

    EXPECT_EQ(registry.find<SecureStorage>(ServiceKind::SecureStorage), fake.get());
    const std::vector<ServiceKind> expected{ServiceKind::DeepLinks, ServiceKind::SecureStorage,
                                            ServiceKind::WindowManager};
    EXPECT_EQ(registry.registrationOrder(), expected);
}

TEST(PlatformRegistry, ServiceKeysAreDistinct)
{
    // A set drops duplicates, so its size reaches kServiceKindCount only when no two kinds share a
    // key.
    QSet<QString> keys;
    for (int i = 0; i < kServiceKindCount; ++i)
        keys.insert(serviceKey(ServiceKind(i)));
    EXPECT_EQ(keys.size(), kServiceKindCount);
    EXPECT_FALSE(keys.contains(QString()));
}
