// "/profile": loading while the check runs, the failed check, the page for a player whose photo
// is Steam's default avatar (the placeholder shows), and the page with a photo.
#include "../gallery_registry.h"

#include "core/auth/auth_source.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "data/repositories/public_account_check_repository.h"
#include "page_surface.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/profile/profile_screen.h"
#include "presentation/screens/profile/profile_section.h"
#include "presentation/widgets/custom/network_image_loader.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Both the auth source and updateAuth() use this id, so the screen and the provider see the same
// player.
const QString kSteamId = QStringLiteral("76561198000000001");
// The photo is primed in the loader under this address and the player's stats carry the same one,
// so the two uses must stay identical for the picture to be found. The invalid top-level domain is
// reserved and never resolves.
const QString kPhoto = QStringLiteral("https://avatars.gallery.invalid/profile-player.png");

// A signed-in session with constant answers. Nothing here changes state, so a page keeps the same
// session for as long as it lives.
class PreviewAuth final : public AuthSource {
public:
    using AuthSource::AuthSource;
    AuthState state() const override { return AuthState::Authenticated; }
    QString token() const override { return QStringLiteral("preview"); }
    QString steamId() const override { return kSteamId; }
    bool isNewSignup() const override { return false; }
};

// A check that never answers: the page stays loading.
class PendingCheck final : public PublicAccountCheckRepository {
public:
    // Drops the callback without calling it. The page can therefore leave the loading state only
    // through setCheckAnswer() in ProfilePage, not through a reply that arrives later.
    void isProfilePublic(const QString &, bool, QObject *, Done) override {}
};

// Selects which answer the constructor of ProfilePage feeds in. Loading matches neither branch
// there, so the check simply stays open.
enum class Shown { Loading, Failed, DefaultAvatar, Photo };

void primePhoto()
{
    // QImage does not initialise its pixels; the gradient fill below covers the whole rectangle
    // with opaque colours, so none are left undefined.
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 128, 128);
    g.setColorAt(0, QColor(0x1D, 0x4E, 0x89));
    g.setColorAt(1, QColor(0x06, 0xB6, 0xD4));
    p.fillRect(image.rect(), g);
    // Painting has to be finished before the image is handed to the loader, because a QImage must
    // not be shared while a painter is still active on it.
    p.end();
    NetworkImageLoader::instance().prime(QUrl(kPhoto), QSize(128, 128), image);
}

class ProfilePage final : public PageSurface {
public:
    explicit ProfilePage(Shown shown)
    {
        settleEntrances({"profile.header", "profile.panels"});
        RankIconHelper::initialize();
        primePhoto();
        m_performance = new PerformanceProvider;
        m_performance->setParent(this);
        ProfileProvider::Dependencies deps;
        // The factory ignores its argument and returns a check that stays silent, so updateAuth()
        // below cannot cause a real request through it.
        deps.makeRepository = [](const QString &) { return std::make_shared<PendingCheck>(); };
        // Takes the performance provider by reference, so that provider has to exist first.
        m_profile = new ProfileProvider(*m_performance, deps);
        m_profile->setParent(this);
        m_auth = new PreviewAuth(this);
        // Signs the player in before any answer is set. The token and id match what PreviewAuth
        // reports.
        m_profile->updateAuth(QStringLiteral("preview"), true, kSteamId);
        // A missing answer together with the failure flag gives the failed page, whereas the
        // branch below passes an answer of 1 and no failure.
        if (shown == Shown::Failed)
            m_profile->setCheckAnswer(std::nullopt, true);
        // The two successful cases differ only in the photo address: Photo uses the primed image,
        // and DefaultAvatar uses Steam's default address, which the screen replaces with its
        // placeholder.
        if (shown == Shown::DefaultAvatar || shown == Shown::Photo) {
            m_profile->setCheckAnswer(1, false);
            m_performance->setStats(PlayerStatsResponseModel{
                .playerName = QStringLiteral("Miracle"),
                .playerPhotoUrl = shown == Shown::Photo ? kPhoto : ProfileSection::steamDefaultAvatarUrl(),
                .rankInfo = 75});
        }
        ProfileScreenServices services;
        services.profile = m_profile;
        services.performance = m_performance;
        services.auth = m_auth;
        // The same loader instance that primePhoto() filled; another one would not hold the
        // picture.
        services.images = &NetworkImageLoader::instance();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(96, 48, 96, 48);
        layout->addWidget(new ProfileScreen(services));
    }

private:
    // All three objects are children of the page, which deletes them; the screen receives the same
    // pointers through its services.
    PerformanceProvider *m_performance;
    ProfileProvider *m_profile;
    AuthSource *m_auth;
};

// The four registrations build the same page and differ only in the Shown value, so a change to
// the constructor affects all of them.
const Registration kLoading({
    QStringLiteral("profile_loading"),
    QStringLiteral("/profile: the public-account check is running"),
    kWindowSizes,
    [] { return std::make_unique<ProfilePage>(Shown::Loading); },
});

const Registration kFailed({
    QStringLiteral("profile_unavailable"),
    QStringLiteral("/profile: the public-account check failed"),
    kWindowSizes,
    [] { return std::make_unique<ProfilePage>(Shown::Failed); },
});

const Registration kDefaultAvatar({
    QStringLiteral("profile_default_avatar"),
    QStringLiteral("/profile: Steam's default avatar address shows the placeholder"),
    kWindowSizes,
    [] { return std::make_unique<ProfilePage>(Shown::DefaultAvatar); },
});

const Registration kPhotoPage({
    QStringLiteral("profile_page"),
    QStringLiteral("/profile: a player with a photo and a rank"),
    kWindowSizes,
    [] { return std::make_unique<ProfilePage>(Shown::Photo); },
});

} // namespace
} // namespace kestrevan::gallery
