#pragma once

#include "data/models/player_stats/role_hero_stats_model.h"
#include "data/models/similar_heroes_models.h"
#include "data/models/try_next_suggestion.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QList>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace kestrevan {

class HeroPortrait;
class StaticSharedData;

// Loads a role's similar-heroes dataset; `done` gets none on failure. It may also throw at once.
using TryNextLoader = std::function<void(const QString &roleKey, QObject *context,
                                         std::function<void(std::optional<SimilarHeroesFile>)> done)>;
using TryNextLogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;
// What a tap on a suggestion opens: the view tapped, the hero id and the name shown.
using TryNextHeroTap = std::function<void(QWidget *context, qint64 heroId, const QString &heroName)>;

// Loads the role's try-next dataset from the static data; none once `data` is gone.
TryNextLoader staticDataTryNextLoader(StaticSharedData &data);

// A hero's name for display: the hero table's "hero_name", else the dataset's, else "Unknown hero".
QString tryNextHeroName(qint64 heroId, const QString &datasetName);

// One suggestion: portrait, "<hero>  Plays like <source>  #rank role", and the reason. One
// accessible button.
class TryNextEntry : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kPortrait = 28;
    static constexpr double kGap = 10;
    static constexpr double kRankGap = 8;

    TryNextEntry(TryNextSuggestion suggestion, QString roleKey, std::function<void(const QString &heroName)> onTap,
                 QWidget *parent = nullptr);

    const TryNextSuggestion &suggestion() const { return m_suggestion; }
    QString heroName() const { return m_heroName; }
    QString sourceName() const { return m_sourceName; }
    QString reasonText() const { return m_reason; }
    std::optional<QString> rankText() const { return m_rank; }
    bool isHovered() const { return states().has(WidgetState::Hovered); }
    // The spoken label.
    QString semanticLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TryNextSuggestion m_suggestion;
    QString m_roleKey;
    std::function<void(const QString &)> m_onTap;
    QString m_heroName;
    QString m_sourceName;
    QString m_reason;
    std::optional<QString> m_rank;
    HeroPortrait *m_portrait;
};

// Up to two heroes to try next in a role, under the comfort heroes; hidden while it has none.
class TryNextRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPaddingHorizontal = 12;
    static constexpr double kPaddingVertical = 10;
    static constexpr double kRadius = 2;
    static constexpr double kItemGap = 8;

    struct Options {
        QString role;
        QList<RoleHeroStatsModel> heroes;
        TryNextLoader loader{};     // none: nothing to suggest
        TryNextLogEvent logEvent{}; // none: not logged
        TryNextHeroTap onHeroTap{};
        double topSpacing = 0;
    };

    explicit TryNextRow(Options options, QWidget *parent = nullptr);

    // A new role or loader loads again (the shown suggestions are cleared first); new heroes only
    // select again.
    void setRole(const QString &role);
    void setLoader(TryNextLoader loader);
    void setHeroes(const QList<RoleHeroStatsModel> &heroes);

    const QList<TryNextSuggestion> &suggestions() const { return m_suggestions; }
    bool hasDataset() const { return m_dataset.has_value(); }
    std::optional<QString> footnote() const;
    QList<TryNextEntry *> entries() const { return m_entries; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    void select();
    void rebuild();
    void tap(const TryNextSuggestion &suggestion, const QString &heroName);
    void log(const QString &name, const TryNextSuggestion &suggestion) const;

    Options m_options;
    std::optional<SimilarHeroesFile> m_dataset;
    QList<TryNextSuggestion> m_suggestions;
    int m_generation = 0;
    QSet<QString> m_impressions;
    QVBoxLayout *m_column;
    QList<TryNextEntry *> m_entries;
};

} // namespace kestrevan
