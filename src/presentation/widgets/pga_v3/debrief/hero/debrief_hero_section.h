#pragma once

#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_facts.h"

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class DebriefHeroStrip;
class DebriefKeyItemsSection;
class DebriefMatchMetaStrip;
class PgaDebriefHeader;
class PgaV3BenchmarkPanel;
class PgaV3SparklineCard;
class TourAnchorRegistry;
struct PGADetailsModel;

// Up to three economy curves (net worth, experience, total gold) against the benchmark, in one
// row of equal cards. Takes no room when the player has no series.
class DebriefEconomyGraphs final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kCardGap = 12;

    DebriefEconomyGraphs(const PGADetailsModel &details, const QString &rankName, QWidget *parent = nullptr);

    QList<PgaV3SparklineCard *> cards() const { return m_cards; }
    bool isEmpty() const { return m_cards.isEmpty(); }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    QList<PgaV3SparklineCard *> m_cards;
};

// The facts side of the hero panel: the meta chips, the hero strip and the economy curves. Spread
// over the row's height when wide, packed at the top when stacked.
class DebriefHeroLeft final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kGap = 20;

    DebriefHeroLeft(const PGADetailsModel &details, const PgaDebriefFacts &facts, QWidget *parent = nullptr);

    void setSpread(bool spread);
    bool isSpread() const { return m_spread; }
    // None without a chip.
    DebriefMatchMetaStrip *metaStrip() const { return m_meta; }
    DebriefHeroStrip *heroStrip() const { return m_strip; }
    // None without a series.
    DebriefEconomyGraphs *economy() const { return m_economy; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    DebriefMatchMetaStrip *m_meta = nullptr;
    DebriefHeroStrip *m_strip;
    DebriefEconomyGraphs *m_economy = nullptr;
    bool m_spread = false;
};

// The score side of the hero panel: the match score and up to five benchmark bars.
class DebriefHeroRight {
public:
    static QString barsLabelFor(const QString &rankName);
    static PgaV3BenchmarkPanel *create(const PGADetailsModel &details, const QList<PgaV3SessionRow> &rows,
                                       const QString &rankName);
};

// The hero panel of the Debrief on its dark frame: the header, then facts and score side by side
// when the panel is wider than 1100 px inside, else stacked; then the key item timeline.
class DebriefHeroSection final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kPadding = 24;
    static constexpr double kWideAbove = 1100;
    static constexpr double kWideHeaderGap = 26;
    static constexpr double kStackGap = 24;
    static constexpr double kSidesGap = 36;
    static constexpr double kKeyItemsGap = 28;

    DebriefHeroSection(const PGADetailsModel &details, const PgaV3DebriefData &data, const PgaDebriefFacts &facts,
                       TourAnchorRegistry *anchors, QWidget *parent = nullptr);

    // Whether facts and score sit side by side at this width inside the panel.
    static bool isWideAt(int innerWidth);
    bool isWide() const;

    PgaDebriefHeader *header() const { return m_header; }
    DebriefHeroLeft *left() const { return m_left; }
    PgaV3BenchmarkPanel *right() const { return m_right; }
    // None without key items.
    DebriefKeyItemsSection *keyItems() const { return m_keyItems; }
    // The column the match-summary tour stop highlights: header, facts and score.
    QWidget *summaryAnchor() const { return m_summary; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    int arrangeSummary(int width, bool apply) const;

    QWidget *m_summary;
    PgaDebriefHeader *m_header;
    DebriefHeroLeft *m_left;
    PgaV3BenchmarkPanel *m_right;
    DebriefKeyItemsSection *m_keyItems = nullptr;
};

} // namespace kestrevan
