#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class CustomButton;
class DisplayText;
class NetworkImageLoader;
class SettingsTag;
class StyledText;

// A player's photo in a circle of `size`, decoded at twice the size and loaded through `images`; an
// empty address, no loader or a failed load shows the placeholder, a person icon at half the size in the
// muted text colour on the panel fill.
class ProfileAvatar final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kPersonIcon = QStringLiteral(":/assets/icons/person.svg");

    ProfileAvatar(const QString &imageUrl, int size, NetworkImageLoader *images, QWidget *parent = nullptr);

    void setImageUrl(const QString &imageUrl);
    QString imageUrl() const { return m_url; }
    int diameter() const { return m_size; }
    // The photo is loaded and drawn (not the placeholder).
    bool showsPhoto() const { return !m_url.isEmpty() && !m_photo.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<NetworkImageLoader> m_images;
    QString m_url;
    int m_size;
    QImage m_photo;
};

// "Edit profile", outlined and medium, at 45 % opacity: it takes no pointer, key or focus, and
// does nothing. Editing the profile is not offered.
class EditProfileButton final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kOpacity = 0.45;

    explicit EditProfileButton(QWidget *parent = nullptr);

    CustomButton *button() const { return m_button; }

private:
    CustomButton *m_button;
};

// The identity card: the avatar (64), the player's name (or "Unknown"), the rank when there is one,
// the Steam ID line with a "Steam linked" tag when signed in, and the inert edit button.
class ProfileSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAvatarSize = 64;
    // The address Steam serves to players without an avatar; compared as a whole.
    static QString steamDefaultAvatarUrl();

    ProfileSection(std::optional<QString> playerName, std::optional<QString> photoUrl,
                   std::optional<QString> rankName, const QString &steamId,
                   NetworkImageLoader *images = nullptr, QWidget *parent = nullptr);

    // New values, kept in place (no new entrance).
    void setValues(std::optional<QString> playerName, std::optional<QString> photoUrl,
                   std::optional<QString> rankName, const QString &steamId);

    // The address the avatar is given: empty for none, an empty one or Steam's default image.
    static QString avatarUrlFor(const std::optional<QString> &photoUrl);

    ProfileAvatar *avatar() const { return m_avatar; }
    DisplayText *nameText() const { return m_name; }
    // None without a rank.
    DisplayText *rankText() const { return m_rank; }
    // None without a signed-in Steam ID.
    QWidget *steamIdLine() const { return m_steamLine; }
    StyledText *steamIdText() const { return m_steamId; }
    SettingsTag *linkedTag() const { return m_linked; }
    EditProfileButton *editButton() const { return m_edit; }

private:
    ProfileAvatar *m_avatar;
    DisplayText *m_name;
    DisplayText *m_rank = nullptr;
    QWidget *m_steamLine = nullptr;
    StyledText *m_steamId = nullptr;
    SettingsTag *m_linked = nullptr;
    EditProfileButton *m_edit;
    QWidget *m_column;
};

} // namespace kestrevan
