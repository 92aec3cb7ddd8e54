#pragma once

#include "data/models/meta_data_model.h"
#include "data/models/player_stats/role_hero_stats_model.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/goals/try_next_row.h"

#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace kestrevan {

class ChangeNotifier;
class DisplayText;
class GoalTag;

// A 70 × 70 hero tile: the portrait framed by a hairline (the accent under the pointer when it has
// an action), an optional numeric tag over its top-right corner. It takes no keyboard focus.
class GoalHeroTile : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kSize = 70;
    static constexpr double kPortrait = 68;
    static constexpr double kTagOverhang = 8;

    GoalHeroTile(const QString &heroIconPath, std::optional<QString> tag, std::function<void()> onTap,
                 QWidget *parent = nullptr);

    QString heroIconPath() const { return m_iconPath; }
    GoalTag *tag() const { return m_tag; }
    bool hasAction() const { return static_cast<bool>(m_onTap); }
    bool isHovered() const { return states().has(WidgetState::Hovered); }
    QRgb borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_iconPath;
    std::function<void()> m_onTap;
    QWidget *m_portrait;
    GoalTag *m_tag = nullptr;
};

// One area to focus: the first sentence strong, the rest plain, a warning bar on its left.
class GoalFocusVerdict : public QWidget {
    Q_OBJECT

public:
    static constexpr double kBarWidth = 2;
    static constexpr double kBarGap = 12;

    explicit GoalFocusVerdict(const QString &text, QWidget *parent = nullptr);

    // (head, rest) at the first ".", "!" or "?" followed by whitespace; (text, "") without one.
    static QPair<QString, QString> split(const QString &text);

    QString head() const { return m_head; }
    QString rest() const { return m_rest; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_head;
    QString m_rest;
};

// Opens the hero dialog over the window of `context`: the hero's picture and name.
void showGoalHeroDialog(QWidget *context, const QString &imagePath, const QString &heroName);

// The role card of both goal-setting tabs: title, comfort heroes with heroes to try next, the
// role's meta picks and its areas to focus. It keeps no state of its own, except that the
// meta-picks section can follow a notifier.
class GoalSettingCard : public QWidget {
    Q_OBJECT

public:
    static inline const QString kFallbackImage = QStringLiteral("assets/images/session-img-1.png");
    static inline const QString kTooltipFallbackImage = QStringLiteral("assets/images/Background Image.png");
    static constexpr double kPadding = 20;
    static constexpr double kSectionGap = 24;
    static constexpr double kMetaHoverWidth = 200;

    struct Options {
        // Shown first; the card takes it over. Callers pass a `GoalCardTitle`.
        QWidget *title = nullptr;
        QList<RoleHeroStatsModel> heroes;
        std::optional<MetaDataModel> meta;
        // A role key, or a role name that normalises to one.
        QString role;
        QStringList focusAreas;
        bool isLoadingAreas = false;
        int totalMatchesAvailable = 0;
        // Tour anchors: the object names of the sections' wrappers; empty for none.
        QString comfortHeroesKey;
        QString metaPicksKey;
        QString areasToFocusKey;
        TryNextLoader tryNextLoader{}; // none: nothing to try next
        // The meta-picks section reads the meta again through `metaSource` on every `changed` of
        // `metaNotifier` (the coached-session controller); without them it keeps `meta`.
        QPointer<ChangeNotifier> metaNotifier;
        std::function<std::optional<MetaDataModel>()> metaSource{};
        // Where events go; none: not logged.
        TryNextLogEvent logEvent{};
        // What a hero tap opens; none: the hero dialog. (image path, name)
        std::function<void(QWidget *context, const QString &imagePath, const QString &name)> openHero{};
    };

    explicit GoalSettingCard(Options options, QWidget *parent = nullptr);
    ~GoalSettingCard() override;

    // Whether the comfort-heroes section (and the try-next row) shows.
    static bool showsComfortHeroes(int totalMatchesAvailable, qsizetype heroCount);
    // The first three meta heroes stored under `role` itself, used when the player has no heroes.
    static QStringList comfortFallback(const QList<RoleHeroStatsModel> &heroes,
                                       const std::optional<MetaDataModel> &meta, const QString &role);
    // The meta heroes stored under the role's key; none for no meta or a role that does not normalise.
    static QStringList metaHeroIds(const std::optional<MetaDataModel> &meta, const QString &role);
    // "53%" for 52.5.
    static QString winRateTag(double winRate);
    // The shortest text of a number: 52.5 -> "52.5", 50 -> "50".
    static QString shortestNumber(double value);

    const Options &options() const { return m_options; }
    // The sections, when shown.
    QWidget *comfortSection() const { return m_comfort; }
    TryNextRow *tryNextRow() const { return m_tryNext; }
    QWidget *metaSection() const { return m_metaSection; }
    QWidget *areasSection() const { return m_areas; }
    QList<GoalHeroTile *> comfortTiles() const;
    QList<GoalHeroTile *> metaTiles() const;
    QList<GoalFocusVerdict *> verdicts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildComfortHeroes();
    QWidget *buildTryNext();
    QWidget *buildAreas();
    void rebuildMetaSection();
    void logMetaIfNeeded(const QStringList &ids);
    void heroTapped(qint64 heroId, const QString &name, const QString &iconPath);
    void log(const QString &name, const QVariantMap &parameters) const;
    void openHero(const QString &imagePath, const QString &name);
    QWidget *wrap(QWidget *section, const QString &key);

    Options m_options;
    QVBoxLayout *m_column;
    QWidget *m_comfort = nullptr;
    TryNextRow *m_tryNext = nullptr;
    QWidget *m_metaSection = nullptr;
    QVBoxLayout *m_metaColumn = nullptr;
    QWidget *m_areas = nullptr;
    bool m_metaLogged = false;
};

} // namespace kestrevan
