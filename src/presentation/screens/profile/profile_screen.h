#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class AuthSource;
class EmptyState;
class LoadingWidget;
class NetworkImageLoader;
class PerformanceProvider;
class ProfileBody;
class ProfileProvider;
class ProfileSection;
class RevealGroup;
class SettingsHeader;

// What the profile page reads and calls; the composition root fills it, tests give their own.
struct ProfileScreenServices {
    ProfileProvider *profile = nullptr;
    PerformanceProvider *performance = nullptr;
    // The signed-in identity (its Steam ID).
    AuthSource *auth = nullptr;
    std::function<void()> logoutManually{};
    std::function<void(const QString &screenName)> logScreenView{};
    std::function<void(const QString &event)> logEvent{};
    // Loads the player's photo; none shows the placeholder.
    NetworkImageLoader *images = nullptr;
};

// "My profile": loading while the public-account check runs with a blank view, "Profile
// unavailable" when it failed, else the header, the identity card and the account card. Follows
// the profile provider.
class ProfileScreen final : public QWidget {
    Q_OBJECT

public:
    enum class View { Loading, Unavailable, Page };

    explicit ProfileScreen(ProfileScreenServices services, QWidget *parent = nullptr);

    View view() const { return m_view; }
    LoadingWidget *loadingView() const { return m_loading; }
    EmptyState *unavailableView() const { return m_unavailable; }
    SettingsHeader *header() const { return m_header; }
    ProfileSection *section() const { return m_section; }
    ProfileBody *body() const { return m_body; }
    RevealGroup *panels() const { return m_panels; }

private:
    void rebuild();
    void showView(View view);
    QWidget *buildPage();
    void updateSection();
    void logOut();

    ProfileScreenServices m_services;
    View m_view = View::Page;
    bool m_built = false;
    QWidget *m_current = nullptr;
    LoadingWidget *m_loading = nullptr;
    EmptyState *m_unavailable = nullptr;
    SettingsHeader *m_header = nullptr;
    ProfileSection *m_section = nullptr;
    ProfileBody *m_body = nullptr;
    RevealGroup *m_panels = nullptr;
};

} // namespace kestrevan
