#pragma once

#include "presentation/screens/goals/custom_role_model.h"
#include "presentation/screens/goals/goals_context.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/goals/try_next_row.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace kestrevan {

class CustomGoalSetting;
class GoalSettingCard;

// One role of the grid: icon, name and "<games>G  <win rate>%". It takes no focus itself; the
// grid around it does.
class CustomRoleBox final : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kIconSize = 32;
    static constexpr double kPadding = 16;
    static constexpr double kSpacing = 8;

    CustomRoleBox(CustomGoalSetting *owner, int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    QString name() const;
    QString statLine() const;
    bool isSelected() const;
    // Under the keyboard cursor while the grid has focus.
    bool isHighlighted() const;
    QRgb fillColor() const;
    QRgb borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    CustomGoalSetting *m_owner;
    int m_index;
};

// The "Custom goal setting" tab: up to two roles picked in a grid of five, a card per role.
class CustomGoalSetting final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxSelected = 2;
    // The tour stop that points at the carry box; its card must be there for the next stops.
    static constexpr int kCarrySelectorStop = 11;
    static constexpr double kSectionGap = 24;
    static constexpr double kCardGap = 24;
    static constexpr double kPlaceholderHeight = 500;
    static constexpr double kSingleCardShare = 0.4;
    static constexpr double kHeaderTextMaxWidth = 560;
    static constexpr double kGridGapDesktop = 16;
    static constexpr double kGridGapNarrow = 8;

    static inline const QString kTitle = QStringLiteral("Select roles");
    static inline const QString kSubtitle =
        QStringLiteral("Pick up to two and we'll build your strategy around them.");
    static inline const QString kDescription =
        QStringLiteral("Select the roles you're playing this match. Kestrevan will provide personalized "
                       "focus areas based on its "
                       "assessment of your performance. Our expert coaches recommend focusing on 2 roles for "
                       "maximum improvement.");
    static inline const QString kPlaceholderText = QStringLiteral("Select a role to see your strategy.");

    explicit CustomGoalSetting(GoalsContext context, QWidget *parent = nullptr);
    ~CustomGoalSetting() override;

    const QList<RoleModel> &roles() const { return m_roles; }
    // Role indexes, oldest first.
    const QList<int> &selectedRoles() const { return m_selected; }
    int focusedIndex() const { return m_focusedIndex; }
    // The one focusable element of the grid; it takes the arrow keys, Enter and Space.
    QWidget *roleGrid() const { return m_grid; }
    CustomRoleBox *roleBox(int index) const { return m_boxes.value(index); }
    // The cards in selection order; empty while the placeholder shows.
    const QList<GoalSettingCard *> &cards() const { return m_cards; }
    QWidget *placeholder() const { return m_placeholder; }
    bool isDesktopLayout() const;

    // What the cards built from now on use for their events and for their heroes to try next;
    // at first the context's.
    struct CardHooks {
        TryNextLogEvent logEvent{};
        TryNextLoader tryNextLoader{};
    };
    void setCardHooks(CardHooks hooks) { m_cardHooks = std::move(hooks); }

    // Toggles a role: a third pick drops the oldest. Asks for the meta of the role just added and
    // for the areas of the whole selection. Throws std::invalid_argument outside 0 to 4.
    void onRoleTap(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class CustomRoleBox;
    friend class CustomRoleGrid;

    struct ContentInputs {
        QList<int> selected;
        bool desktop = false;
        QList<QStringList> focusAreas;
        bool loadingAreas = false;
        int totalMatches = 0;
        QStringList heroes;
        bool sameAs(const ContentInputs &other) const;
    };

    QWidget *buildHeader();
    QWidget *buildRoleGrid();
    void boxClicked(int index);
    bool handleRoleGridKey(QKeyEvent *event);
    void onRoleGridFocusChanged();
    void onTourChanged();
    void onStatsChanged();
    std::optional<int> playerRank() const;
    QStringList focusAreasFor(const QString &roleKey) const;
    ContentInputs currentInputs() const;
    // Builds the content section again when what it shows changed.
    void refreshContent(bool force = false);
    void buildContent(const ContentInputs &inputs);
    GoalSettingCard *buildCard(int roleIndex, bool first, const ContentInputs &inputs, int position);
    void applyCardWidths();
    void applyGridSpacing();

    GoalsContext m_context;
    QList<RoleModel> m_roles;
    QList<int> m_selected;
    int m_focusedIndex = 0;
    QWidget *m_grid = nullptr;
    QHBoxLayout *m_gridRow = nullptr;
    QList<CustomRoleBox *> m_boxes;
    QVBoxLayout *m_contentColumn = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_placeholder = nullptr;
    QList<GoalSettingCard *> m_cards;
    std::optional<ContentInputs> m_builtInputs;
    CardHooks m_cardHooks;
};

} // namespace kestrevan
