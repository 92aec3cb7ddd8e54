#pragma once

#include "core/theme/text_style.h"
#include "data/models/pga_detailed/offlane_phase_stats.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// The offlane view's own blocks: the lane against the enemy carry, the crowd control applied and
// the damage soaked. Stateless views of the phase's figures; lengths at zoom 1. The kill
// participation card is the mid view's `MidKpCard`.
namespace kestrevan {

class MidFigureLine;
class MidSpreadLine;

// One part of a flexed bar: its share, fill and centred or edge-aligned text.
struct OfflaneBarSegment {
    int flex = 1;
    QRgb fill = 0;
    QString text;
    TextStyle textStyle;
    Qt::Alignment alignment = Qt::AlignCenter;
};

// Segments side by side sized by flex, `gap` apart, in a bar with 2 px corners. Texts keep
// `inset` from their segment's sides and are clipped to it.
class OfflaneSegmentBar : public QWidget {
    Q_OBJECT

public:
    OfflaneSegmentBar(const QList<OfflaneBarSegment> &segments, double height, double gap, double inset,
                      QWidget *parent = nullptr);

    const QList<OfflaneBarSegment> &segments() const { return m_segments; }
    // The segments' boxes at the bar's width.
    QList<QRectF> segmentRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<OfflaneBarSegment> m_segments;
    double m_height;
    double m_gap;
    double m_inset;
};

// One row of the carry suppression: the label, the own and enemy figures on a split bar, and the
// difference.
class OfflaneSuppRow : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(qint64)>;

    static constexpr double kLabelWidth = 70;
    static constexpr double kBarHeight = 30;
    static constexpr double kTextInset = 8;
    static constexpr double kDiffGap = 10;
    static constexpr double kDiffWidth = 64;

    // What the row shows for own value a against enemy value b.
    struct Split {
        bool ahead;    // a - b >= 0: a tie counts as ahead
        int ownFlex;   // share × 100, rounded, 1…99
        int enemyFlex; // (1 - share) × 100, rounded, 1…99
        QString diff;  // "+" and the formatted a - b above 0, else the formatted a - b
    };
    static Split split(qint64 own, qint64 enemy, const Format &format);

    OfflaneSuppRow(const QString &label, qint64 own, qint64 enemy, const Format &format, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    const Split &result() const { return m_split; }
    OfflaneSegmentBar *bar() const { return m_bar; }
    QRgb diffColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_label;
    Split m_split;
    OfflaneSegmentBar *m_bar;
};

// The lane against the enemy safe-lane carry at 10 minutes: last hits and net worth.
class OfflaneCarrySuppression : public PgaV3Card {
    Q_OBJECT

public:
    OfflaneCarrySuppression(qint64 lastHits, qint64 netWorth, qint64 enemyLastHits, qint64 enemyNetWorth,
                            QWidget *parent = nullptr);

    static OfflaneSuppRow *suppRow(const QString &label, qint64 own, qint64 enemy, const OfflaneSuppRow::Format &format);

    MidSpreadLine *header() const { return m_header; }
    const QList<OfflaneSuppRow *> &rows() const { return m_rows; }

private:
    MidSpreadLine *m_header = nullptr;
    QList<OfflaneSuppRow *> m_rows;
};

// The crowd control applied in a phase: the total, the stun and slow split, and both durations.
class OfflaneCcBlock : public PhaseColumn {
    Q_OBJECT

public:
    static constexpr double kLineGap = 8;
    static constexpr double kBarHeight = 26;
    static constexpr double kSegmentGap = 2;
    static constexpr double kStatGap = 20;
    static constexpr double kStatLineGap = 2;

    explicit OfflaneCcBlock(const std::optional<CcDurationDealt> &cc, QWidget *parent = nullptr);

    static QString emptyText() { return QStringLiteral("No CC applied in this phase"); }
    // The stun and slow segments, each only when above 0.
    static QList<OfflaneBarSegment> segments(double stun, double slow, double total);
    // The value over its label, upper-cased, 2 px between.
    static QWidget *stat(const QString &value, const QString &label);

    // Empty when crowd control was shown; else the one line.
    QString emptyLine() const { return m_emptyLine; }
    QString totalText() const { return m_totalText; }
    OfflaneSegmentBar *bar() const { return m_bar; }
    // "<value>|<LABEL>" of the stun and the slow.
    QStringList statTexts() const { return m_statTexts; }

private:
    QString m_emptyLine;
    QString m_totalText;
    OfflaneSegmentBar *m_bar = nullptr;
    QStringList m_statTexts;
};

// The hero damage taken in a phase and, when known, how it compares with the damage dealt.
class OfflaneDamageTaken : public PhaseColumn {
    Q_OBJECT

public:
    static constexpr double kLineGap = 8;
    static constexpr double kDealtSpacing = 6;

    OfflaneDamageTaken(std::optional<qint64> taken, std::optional<qint64> dealt, QWidget *parent = nullptr);

    static QString emptyText() { return QStringLiteral("No damage taken recorded"); }

    // Empty when the damage was shown; else the one line.
    QString emptyLine() const { return m_emptyLine; }
    // The figure and its caption; none with the empty line.
    MidFigureLine *figureLine() const { return m_figure; }
    // "DEALT", the dealt figure and the soaked text when there is one; empty without a dealt figure.
    QStringList dealtTexts() const { return m_dealtTexts; }

private:
    QString m_emptyLine;
    MidFigureLine *m_figure = nullptr;
    QStringList m_dealtTexts;
};

// One decimal and no decimals, each to the nearest such value with halves away from zero.
QString offlaneOneDecimal(double value);
QString offlaneNoDecimals(double value);
// A muted italic line of a block with nothing to show.
QWidget *offlaneNoteLine(const QString &text);

} // namespace kestrevan
