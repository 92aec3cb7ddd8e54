#pragma once

#include <QWidget>

#include <optional>

namespace kestrevan {

class OverallScoreCard;

// What the profile screen hands the overview card.
struct ProfileOverviewData {
    QString playerName{};
    // Empty for none, and for Steam's default avatar.
    QString photoUrl{};
    // Medal × 10 + stars.
    std::optional<int> rankInfo{};
    // "d MMM y" of the last analysed match.
    std::optional<QString> lastPlayed{};
    int matchCount = 0;
    double averageScore = 0;
    QString coachSummary{};
    QString deltaText{};
    std::optional<bool> deltaUp{};
    // The profile loads or refetches its trend and the change reads "0%".
    bool deltaLoading = false;
    bool scoreHidden = false;
    // The guided tour's anchor on the coach line.
    QString coachLineKey{};
};

// The first section of the profile: the identity card (avatar, name, last-played line, rank and
// the coach's summary) in 9 shares of the width beside the score card in 5, of equal height.
class ProfileOverviewCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIdentityShares = 9;
    static constexpr int kScoreShares = 5;
    static constexpr double kAvatarSize = 56;
    static constexpr double kEmblemHeight = 48;
    static inline const QString kUnranked = QStringLiteral("Unranked");

    explicit ProfileOverviewCard(ProfileOverviewData data, QWidget *parent = nullptr);

    // The rank's name in capitals with its stars (1 to 5) after it; none for a tier without a name.
    static std::optional<QString> rankLabel(std::optional<int> rankInfo);
    // The change tag shows only when it is settled, the score is shown and there is a change.
    static bool showsDelta(const ProfileOverviewData &data);

    const ProfileOverviewData &data() const { return m_data; }
    // "Last played …" with the matches in the window.
    QString lastPlayedText() const;
    OverallScoreCard *scoreCard() const { return m_scoreCard; }

private:
    QWidget *identityCard();
    QWidget *identityLines();
    QWidget *rankBlock();
    QString matchesSuffix() const;

    ProfileOverviewData m_data;
    OverallScoreCard *m_scoreCard = nullptr;
};

} // namespace kestrevan
