#pragma once

#include "data/models/player_stats/role_distribution_model.h"
#include "presentation/screens/goals/goals_context.h"
#include "presentation/widgets/goals/try_next_row.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class GoalSettingCard;
class ResponsiveWrapper;

// The "Suggested goal setting" tab: a card for each of the player's two most played roles, or a locked
// sample.
class SuggestedGoalSetting final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kCardGap = 24;
    // Public-account check statuses that lock the tab: match data not public, no eligible match yet.
    static constexpr int kStatusNotPublic = 15;
    static constexpr int kStatusNoEligibleMatch = 16;
    static inline const QStringList kPlaceholderAreas = {
        QStringLiteral("Last-hit consistency in lane"),
        QStringLiteral("Hit Tier-1 tower timing by 10:00"),
        QStringLiteral("Stack camps when ahead of curve"),
        QStringLiteral("Group with team after first item"),
    };

    // One role of the player's distribution.
    struct SuggestedRole {
        QString key;
        int position = 0;
        double percentage = 0;
        QList<RoleHeroStatsModel> heroes;
    };

    // What the cards do on their own: the try-next data, their analytics and a hero tap. They
    // start as the context's; tests and the gallery replace them.
    struct CardHooks {
        TryNextLoader tryNextLoader{};
        TryNextLogEvent logEvent{};
        std::function<void(QWidget *context, const QString &imagePath, const QString &name)> openHero{};
    };

    explicit SuggestedGoalSetting(GoalsContext context, QWidget *parent = nullptr);
    ~SuggestedGoalSetting() override;

    // The present roles in position order, sorted by share, highest first; equal shares keep that
    // order. At most two.
    static QList<SuggestedRole> getTopTwoRolesByPercentage(const RoleDistributionModel &distribution);
    // "Carry suggestions" and the role's icon; empty for a key that is not a role.
    static QString roleTitleText(const QString &key);
    static QString roleIconPath(const QString &key);

    void setCardHooks(CardHooks hooks);

    bool isLocked() const { return m_locked; }
    // Side by side (a desktop-wide window) rather than stacked.
    bool isRow() const { return m_row; }
    // The cards shown, in order; the locked view's sample cards when locked. None before the first show.
    QList<GoalSettingCard *> cards() const { return m_cards; }
    // The view the cards sit in; it ignores the pointer when locked.
    QWidget *content() const { return m_content; }
    QString lastRequestedRoles() const { return m_lastRequested; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Everything a build reads except the meta picks, which the cards follow themselves.
    struct BuildInputs {
        bool locked = true;
        bool row = false;
        double zoom = 1;
        QList<SuggestedRole> roles;
        QList<QStringList> focusAreas;
        bool isLoadingAreas = false;
        int totalMatchesAvailable = 0;

        bool operator==(const BuildInputs &other) const;
    };

    void startFetching();
    void fetchTopRolesData();
    BuildInputs currentInputs() const;
    // Builds again when what the build reads changed.
    void refresh();
    void build(const BuildInputs &inputs);
    GoalSettingCard *makeCard(const SuggestedRole &role, const QStringList &focusAreas, bool isLoadingAreas,
                              int totalMatchesAvailable, bool comfortAnchor);
    void followResponsiveWrapper();

    GoalsContext m_context;
    CardHooks m_hooks;
    QString m_lastRequested;
    std::optional<BuildInputs> m_built;
    bool m_everShown = false;
    bool m_locked = true;
    bool m_row = false;
    QWidget *m_content = nullptr;
    QList<GoalSettingCard *> m_cards;
    QPointer<ResponsiveWrapper> m_wrapper;
};

} // namespace kestrevan
