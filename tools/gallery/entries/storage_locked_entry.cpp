// What a second copy shows while the first holds the store's lock.
#include "../gallery_registry.h"

#include "presentation/screens/error/storage_locked_screen.h"

namespace kestrevan::gallery {
namespace {

const Registration kStorageLocked({
    QStringLiteral("storage_locked"),
    QStringLiteral("The storage-locked view of a second copy"),
    {QSize(720, 520), QSize(1280, 800)},
    [] { return std::make_unique<KestrevanStorageLockedApp>(QStringLiteral("kestrevan.lock")); },
});

} // namespace
} // namespace kestrevan::gallery
