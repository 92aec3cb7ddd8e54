#pragma once

#include "core/theme/text_style.h"
#include "data/models/pga_detailed/mid_phase_stats.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"
#include "presentation/widgets/pga_v3/phase_gauges/phase_gauges.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// The mid view's own blocks: the head-to-head bars, the rune dossier, the damage delivery and the
// kill-participation card. Stateless views of the phase's figures; lengths at zoom 1.
namespace kestrevan {

// Captions of the role blocks: Rajdhani 10, 600, spaced 1, in the muted colour.
TextStyle midCaptionStyle();
// Views wrapped left to right, `spacing` apart both ways.
QWidget *midWrap(const QList<QWidget *> &children, double spacing);

// A figure and a caption on one baseline `gap` apart, optionally in a bordered chip.
class MidFigureLine : public QWidget {
    Q_OBJECT

public:
    static constexpr double kChipPaddingX = 8;
    static constexpr double kChipPaddingY = 4;

    MidFigureLine(const QString &figure, const TextStyle &figureStyle, double gap, const QString &caption,
                  const TextStyle &captionStyle, std::optional<QRgb> border = std::nullopt, QWidget *parent = nullptr);

    QString figure() const { return m_figure; }
    QString caption() const { return m_caption; }
    QRgb figureColor() const { return m_figureStyle.color.value_or(0); }
    std::optional<QRgb> border() const { return m_border; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_figure;
    TextStyle m_figureStyle;
    double m_gap;
    QString m_caption;
    TextStyle m_captionStyle;
    std::optional<QRgb> m_border;
};

// A caption at the left taking the free width and a value at the right, on one line.
class MidSpreadLine : public QWidget {
    Q_OBJECT

public:
    MidSpreadLine(const QString &left, const TextStyle &leftStyle, const QString &right, const TextStyle &rightStyle,
                  QWidget *parent = nullptr);

    QString left() const { return m_left; }
    QString right() const { return m_right; }
    QRgb rightColor() const { return m_rightStyle.color.value_or(0); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_left;
    TextStyle m_leftStyle;
    QString m_right;
    TextStyle m_rightStyle;
};

struct MidVsRow {
    QString label;
    double value = 0; // own value minus the enemy mid's
    double scale = 1; // where the bar is full
    PhaseDiffBar::Format format;
};

// Difference bars against the enemy mid, under a captioned header.
class MidVsBlock : public PgaV3Card {
    Q_OBJECT

public:
    MidVsBlock(const QString &title, const QString &subtitle, const QList<MidVsRow> &rows, QWidget *parent = nullptr);

    MidSpreadLine *header() const { return m_header; }
    const QList<PhaseDiffBar *> &bars() const { return m_bars; }

private:
    MidSpreadLine *m_header = nullptr;
    QList<PhaseDiffBar *> m_bars;
};

// The runes of one phase: the power cell with a pill per power rune taken, and the bounty, water
// and (when known) wisdom counts.
class MidRuneDossier : public PhaseFlexRow {
    Q_OBJECT

public:
    struct Pill {
        QString name;
        qint64 count;
        friend bool operator==(const Pill &, const Pill &) = default;
    };

    explicit MidRuneDossier(const std::optional<RunesSecured> &runes, QWidget *parent = nullptr);

    // "Haste", "Double Damage", "Invisibility", "Regeneration", "Arcane", "Shield", "Illusion".
    static const QStringList &powerRuneNames();
    // The power runes taken, in the fixed order; other keys are ignored.
    static QList<Pill> pills(const std::optional<RunesSecured> &runes);

    static QWidget *powerCell(qint64 power, const QList<Pill> &pills);
    static QWidget *mini(const QString &label, qint64 count);
    static MidFigureLine *runeTypePill(const QString &name, qint64 count);

    QWidget *powerCellView() const { return items().value(0); }
    // Bounty, Water and, with runes known, Wisdom.
    QList<MidFigureLine *> miniCells() const;
};

// The hero damage of a phase, the share dealt in fights and the objective chips.
class MidDamageDelivery : public PhaseColumn {
    Q_OBJECT

public:
    struct Segment {
        QString text;
        int flex;
        bool inFights;
    };

    static constexpr double kSplitGap = 10;
    static constexpr double kSplitHeight = 24;
    static constexpr double kChipGap = 10;
    static constexpr double kChipSpacing = 8;

    MidDamageDelivery(qint64 heroDamage, std::optional<qint64> fightDamage, std::optional<qint64> towerDamage,
                      std::optional<qint64> buildingDamage, std::optional<qint64> roshan, QWidget *parent = nullptr);

    // The split bar's segments; none without a fight figure.
    static QList<Segment> segments(qint64 heroDamage, std::optional<qint64> fightDamage);
    static MidFigureLine *objChip(const QString &value, const QString &label, bool highlight);

    MidFigureLine *headerLine() const { return m_header; }
    QWidget *splitBar() const { return m_split; }
    const QList<MidFigureLine *> &chips() const { return m_chips; }

private:
    MidFigureLine *m_header;
    QWidget *m_split = nullptr;
    QList<MidFigureLine *> m_chips;
};

// A view at its own width and, `gap` to its right, one taking the rest; both centred in the height.
class MidLeadRow : public QWidget {
    Q_OBJECT

public:
    // Takes both over.
    MidLeadRow(QWidget *lead, QWidget *rest, double gap, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int restWidth(int width) const;

    QWidget *m_lead;
    QWidget *m_rest;
    double m_gap;
};

// A phase's kill participation: the ring and the kills, deaths and assists beside it. The
// offlane and soft-support views show the same card.
class MidKpCard : public PgaV3Card {
    Q_OBJECT

public:
    static constexpr double kRowGap = 4;
    static constexpr double kRingGap = 12;
    static constexpr int kLabelWeight = 600;

    MidKpCard(std::optional<double> killParticipation, qint64 kills, qint64 deaths, qint64 assists,
              int labelWeight = kLabelWeight, QWidget *parent = nullptr);

    static MidSpreadLine *row(const QString &label, const QString &value, QRgb color, int labelWeight = kLabelWeight);

    PhaseParticipationRing *ring() const { return m_ring; }
    const QList<MidSpreadLine *> &rows() const { return m_rows; }

private:
    PhaseParticipationRing *m_ring = nullptr;
    QList<MidSpreadLine *> m_rows;
};

} // namespace kestrevan
