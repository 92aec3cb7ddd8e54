// The scorecard atoms: verdict pills and meters in every tone, key-value rows, stat cards in every
// benchmark tone, a card with level-timing chips, and an info tip's tooltip.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/scorecard/sc_caption.h"
#include "core/scorecard/sc_verdict_engine.h"
#include "core/theme/sc_scorecard_style.h"
#include "presentation/widgets/pga_v3/scorecard/sc_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"
#include "presentation/widgets/pga_v3/scorecard/sc_info_tip.h"
#include "presentation/widgets/pga_v3/scorecard/sc_kv.h"
#include "presentation/widgets/pga_v3/scorecard/sc_level_dots.h"
#include "presentation/widgets/pga_v3/scorecard/sc_stat_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_verdict_marks.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Graded examples, one per band: key, value.
const std::pair<const char16_t *, double> kScGalleryGrades[] = {
    {u"combat_score", 80},      {u"XPM_efficiency", 1.12},  {u"teamfight_participation", 0.45},
    {u"resilience_score", 1.4}, {u"resilience_score", 0.4},
};

// Stacks the widgets with no margin or spacing, so any distance between rows comes from the rows
// themselves. The layout makes the widgets children of the column. The column itself has no parent
// yet, so the caller must hand it on, as the page does by passing it to a ScCard.
QWidget *scGalleryColumn(const QList<QWidget *> &widgets)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return column;
}

// The verdict is worked out from value, while text is what the row shows. The two are not tied
// together: 0.45 is graded but "45%" is displayed, so a changed value needs its text changed by
// hand.
ScKv *scGalleryKv(const QString &label, const QString &key, double value, const QString &text)
{
    return new ScKv({label, text, std::nullopt, std::nullopt, ScVerdictEngine::forScoreKey(key, value), key});
}

class PgaV3ScorecardPage final : public ComponentsPage {
public:
    PgaV3ScorecardPage() : ComponentsPage(QStringLiteral("Analysis kit: scorecard atoms"))
    {
        for (const auto &[key, value] : kScGalleryGrades) {
            // The result is an optional and is dereferenced without a check, so each key in
            // kScGalleryGrades must be one that the engine grades.
            const ScVerdict verdict = *ScVerdictEngine::forScoreKey(QString::fromUtf16(key), value);
            m_pills.append(new ScVerdictPill(verdict, this));
            // The meter takes its length and colour from the same verdict as the pill, so the two
            // cannot disagree. Both lists grow once per pass, which lets arrange() index them
            // together.
            m_bars.append(
                new ScVerdictBar(verdict.percent, scScorecardStyle().verdictColor(verdict.tone), this));
        }

        // The first four rows repeat the first four grades of the table through the helper. The
        // last two are built directly, because they need what the helper leaves out: the objective
        // row fills both optional texts, and the hero damage row has no verdict at all.
        QList<QWidget *> rows{
            scGalleryKv(QStringLiteral("Combat score"), QStringLiteral("combat_score"), 80,
                        QStringLiteral("80")),
            scGalleryKv(QStringLiteral("XPM Efficiency"), QStringLiteral("XPM_efficiency"), 1.12,
                        QStringLiteral("1.12")),
            scGalleryKv(QStringLiteral("Teamfight participation"), QStringLiteral("teamfight_participation"),
                        0.45, QStringLiteral("45%")),
            scGalleryKv(QStringLiteral("Resilience"), QStringLiteral("resilience_score"), 1.4,
                        QStringLiteral("1.40")),
            new ScKv({QStringLiteral("Objective participation"), QStringLiteral("0.40"),
                      QStringLiteral("Towers, Roshan and barracks you helped take"), QStringLiteral("5"),
                      ScVerdictEngine::forScoreKey(u"objective_score", 0.4),
                      QStringLiteral("objective_score")}),
            new ScKv({QStringLiteral("Hero damage"), QStringLiteral("18,420"), std::nullopt, std::nullopt,
                      std::nullopt, QStringLiteral("hero_damage")}),
        };
        m_rowsCard = new ScCard(QStringLiteral("Verdict tones"), QStringLiteral("Each band in its colour"),
                                scGalleryColumn(rows), this);

        // Builds a stat card as a child of the page. The tone is derived from the value, the
        // benchmark and the direction, so callers state whether higher is better and never pick a
        // tone themselves. The caption is looked up from the key.
        const auto stat = [this](const char *name, double value, double bench, bool higher, const char *key,
                                 std::optional<QString> tip) {
            const QString statKey = QString::fromUtf8(key);
            return new ScStatCard({QString::fromUtf8(name), value, bench,
                                   PgaV3Format::tone(value, bench, higher), higher, std::move(tip),
                                   scCaption(statKey)},
                                  this);
        };
        // One card per tone: 9 kills against 6 is better, 8 deaths against 5 is worse because
        // lower is better there, and 0.456 against 0.46 is so close that it counts as level. The
        // first card has a tip text and the second has none.
        m_stats = {stat("Kills", 9, 6, true, "kills", QStringLiteral("Enemy heroes you last-hit")),
                   stat("Deaths", 8, 5, false, "deaths", std::nullopt),
                   stat("Observer wards placed", 0.456, 0.46, true, "observer_wards_placed", QString())};

        QList<QPair<QString, QString>> levels;
        // Only the first entry names std::pair. The element type is deduced from it and the other
        // braces convert to that type, so removing it would stop the loop from compiling.
        for (const auto &[level, time] : {std::pair{6, "4:12"},
                                          {11, "11:48"},
                                          {12, "13:05"},
                                          {15, "17:40"},
                                          {18, "23:10"},
                                          {20, "27:02"},
                                          {25, "38:55"}})
            levels.append({QString::number(level), QString::fromUtf8(time)});
        // The column combines a graded row, a subheading and the level chips, so the card is
        // measured with mixed content rather than with rows alone.
        m_levelCard = new ScCard(
            QStringLiteral("Economic Efficiency"), std::nullopt,
            scGalleryColumn({scGalleryKv(QStringLiteral("GPM Efficiency"), QStringLiteral("GPM_efficiency"),
                                         1.0, QStringLiteral("1.00")),
                             new ScSubhead(QStringLiteral("Level Timing")), new ScLevelDots(levels)}),
            this);

        m_tip = new ScInfoTip(
            QStringLiteral("<b>Plain</b> text: how much of the gold you earned turned into damage on "
                           "enemy heroes."),
            this);
        // The card is tied to the info tip, so m_tip has to be created first. arrange() later
        // gives the card's position relative to the icon.
        m_tipCard = new PgaV3TipCard(m_tip, scScorecardStyle().tip);
    }

protected:
    void arrange() override
    {
        const double left = 40;
        double y = contentTop();
        caption(
            {left, y},
            QStringLiteral("VERDICT PILLS AND METERS · ELITE · STRONG · ON PAR · BELOW PAR · NEEDS WORK"));
        y += 28;
        double x = left;
        // Pills start every 150 from x = 40, so the five stand at 40, 190, 340, 490 and 640. Each
        // meter lies 24 below the top of its pill and is 120 wide, which leaves 30 before the
        // next.
        for (qsizetype i = 0; i < m_pills.size(); ++i) {
            m_pills[i]->setGeometry(int(x), int(y), m_pills[i]->sizeHint().width(),
                                    m_pills[i]->sizeHint().height());
            m_bars[i]->setGeometry(int(x), int(y + 24), 120, 5);
            x += 150;
        }
        y += 56;

        caption({left, y}, QStringLiteral("CARD OF KEY-VALUE ROWS · EACH TONE, OUT OF, NO VERDICT"));
        caption({left + 460, y}, QStringLiteral("STAT CARDS · UP · DOWN · FLAT"));
        caption({left + 800, y}, QStringLiteral("CARD WITH LEVEL CHIPS · INFO TIP OPEN"));
        y += 28;
        // The three columns start at 0, 460 and 800 from the left margin. With widths of 420 and
        // 300 this leaves 40 between them, and the last one ends at 40 + 800 + 340 = 1180.
        m_rowsCard->setGeometry(int(left), int(y), 420, m_rowsCard->heightForWidth(420));
        // A separate running position for the stacked stat cards, because y must stay at the top
        // of the row for the level card and for the tip below it.
        double sy = y;
        for (ScStatCard *card : m_stats) {
            card->setGeometry(int(left + 460), int(sy), 300, card->heightForWidth(300));
            sy += card->heightForWidth(300) + 12;
        }
        m_levelCard->setGeometry(int(left + 800), int(y), 340, m_levelCard->heightForWidth(340));

        // The tooltip opens upwards, so the icon is put 110 below the level card to leave room for
        // it.
        const double tipTop = y + m_levelCard->heightForWidth(340) + 110;
        m_tip->setGeometry(int(left + 960), int(tipTop), m_tip->sizeHint().width(),
                           m_tip->sizeHint().height());
        // The tooltip as it opens over the icon (the gallery does not wait for the hover delay).
        QList<PgaV3TipCard::Row> rows;
        // The rows are rebuilt on each call from lines broken at the tip's maximum text width, so
        // repeated layouts do not pile up rows.
        for (const QString &line : m_tip->tipLines(ScInfoTip::kTipMaxTextWidth))
            rows.append({line, ScScorecardStyle::tipText(), std::nullopt, 0});
        m_tipCard->setRows(rows);
        // Asked after setRows(), since the size has to fit the rows just set; the placement below
        // is computed from it.
        const QSize size = m_tipCard->sizeFor();
        // Centres the card over the icon, with its bottom edge 4 above the icon's top. For an icon
        // 14 wide and a card 214 by 60, the corner is at (-100, -64) in the icon's coordinates.
        m_tipCard->showOver(
            QRectF(QPointF((m_tip->width() - size.width()) / 2.0, -4.0 - size.height()), QSizeF(size)));
    }

private:
    QList<ScVerdictPill *> m_pills;
    QList<ScVerdictBar *> m_bars;
    // These pointers, like the lists, refer to widgets that Qt's parent ownership deletes; the
    // page keeps them so that arrange() can place them.
    ScCard *m_rowsCard;
    QList<ScStatCard *> m_stats;
    ScCard *m_levelCard;
    ScInfoTip *m_tip;
    PgaV3TipCard *m_tipCard;
};

const Registration kPgaV3Scorecard({
    QStringLiteral("pga_v3_scorecard"),
    QStringLiteral(
        "Analysis kit: scorecard cards, rows, stat cards, verdict pills and meters, level chips, info tip"),
    kWindowSizes,
    [] { return std::make_unique<PgaV3ScorecardPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
