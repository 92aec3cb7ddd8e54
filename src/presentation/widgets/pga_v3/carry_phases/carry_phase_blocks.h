#pragma once

#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/text_style.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

// The carry phases view's own pieces. Each is built from values the view works out and never
// changes. Sizes at zoom 1; font sizes in screen-scaled units.
namespace kestrevan {

// One small figure of a verdict: label above value.
struct CarryDiff {
    std::optional<QString> preformatted;
    QString label;
    std::optional<double> value;
    // `CarryPhaseFormat::fmtNum` when unset.
    std::function<QString(double)> formatter;

    // The preformatted text; else "—"; else the formatted number with "+" above 0.
    QString text() const;
    // Bright for a preformatted value, dim for none; else green above 0, red below, muted at 0,
    // by the unformatted number.
    QRgb color() const;
};

// A label and its already formatted value.
struct CarryStat {
    QString label;
    QString value;
};

// A verdict: the title above a large value on the left, the differences at the right in a row
// that wraps, and a 2 px edge in the tone's colour.
class CarryVerdict : public QWidget {
    Q_OBJECT

public:
    static constexpr double kEdge = 2;
    static constexpr double kInset = 12;
    static constexpr double kTitleGap = 4;
    static constexpr double kDiffGapX = 20;
    static constexpr double kDiffGapY = 10;
    static constexpr double kDiffLineGap = 4;

    CarryVerdict(const QString &title, const QString &value, PhaseTone tone, QList<CarryDiff> diffs,
                 QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString value() const { return m_value; }
    PhaseTone tone() const { return m_tone; }
    const QList<CarryDiff> &diffs() const { return m_diffs; }
    QRgb edgeColor() const;
    // Each difference's box at `width`, in list order.
    QList<QRectF> diffRects(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double leftWidth() const;
    QSizeF diffSize(const CarryDiff &diff) const;

    QString m_title;
    QString m_value;
    PhaseTone m_tone;
    QList<CarryDiff> m_diffs;
};

// One stat: its label upper-cased above the value, on the panel fill unless transparent.
class CarryStatCell : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 10;
    static constexpr double kLineGap = 4;

    CarryStatCell(const CarryStat &stat, bool transparent, QWidget *parent = nullptr);

    const CarryStat &stat() const { return m_stat; }
    bool transparent() const { return m_transparent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CarryStat m_stat;
    bool m_transparent;
};

// Stats in rows of `columns` cells, 10 px apart both ways; a short last row keeps the columns.
class CarryStatGrid : public PhaseColumn {
    Q_OBJECT

public:
    static constexpr double kGap = 10;

    CarryStatGrid(int columns, const QList<CarryStat> &stats, bool transparent, QWidget *parent = nullptr);

    QList<CarryStatCell *> cells() const;
};

// A captioned sub-section without a card.
class CarrySub : public PhaseColumn {
    Q_OBJECT

public:
    static constexpr double kBodyGap = 10;

    CarrySub(const QString &title, QWidget *child, QWidget *parent = nullptr);
};

// A captioned sub-section in a card.
class CarrySubCol : public QWidget {
    Q_OBJECT

public:
    CarrySubCol(const QString &title, QWidget *child, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_card;
};

// The sample line of a net-worth readout: 12 × 2, solid or two dashes.
class NWSample : public QWidget {
    Q_OBJECT

public:
    NWSample(QRgb color, bool dashed, QWidget *parent = nullptr);

    QRgb color() const { return m_color; }
    bool dashed() const { return m_dashed; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
    bool m_dashed;
};

// A 1 px vertical rule between readouts.
class NWDivider : public QWidget {
    Q_OBJECT

public:
    explicit NWDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One net-worth figure: the sample and the label on one line, the value below. All but the first
// start with a divider and an inset.
class NWReadout : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInset = 12;
    static constexpr double kSampleGap = 6;
    static constexpr double kLineGap = 4;

    NWReadout(const QString &label, const QString &value, NWSample *sample, QRgb valueColor, bool first,
              QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QRgb valueColor() const { return m_valueColor; }
    NWSample *sample() const { return m_sample; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double inset() const;

    QString m_label;
    QString m_value;
    NWSample *m_sample;
    QRgb m_valueColor;
    bool m_first;
    NWDivider *m_divider = nullptr;
};

// One segment of the death situation: a count and its caption, red when accented.
class DeathSituationSegment : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 10;
    static constexpr double kLineGap = 4;

    DeathSituationSegment(const QString &count, const QString &caption, bool accent, QWidget *parent = nullptr);

    QString count() const { return m_count; }
    QString caption() const { return m_caption; }
    bool accent() const { return m_accent; }
    QRgb countColor() const;
    QRgb borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_count;
    QString m_caption;
    bool m_accent;
};

// Where the player died in the mid game: in teamfights, or caught out.
class DeathSituationBlock : public PhaseColumn {
    Q_OBJECT

public:
    DeathSituationBlock(qint64 inTeamfights, qint64 caughtOut, QWidget *parent = nullptr);

    QList<DeathSituationSegment *> segments() const;

private:
    static DeathSituationSegment *seg(const QString &count, const QString &caption, bool accent);
};

// Who got the Aegis, in its colour.
class AegisTag : public QWidget {
    Q_OBJECT

public:
    explicit AegisTag(bool teamGotAegis, QWidget *parent = nullptr);

    QString text() const;
    QRgb color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_team;
};

// One comparison row: the team's figure, the label, the opponent's figure, the leader emphasised.
class PostAegisRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMiddle = 110;

    PostAegisRow(const QString &label, qint64 team, qint64 opponent, bool teamGotAegis, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString teamText() const;
    QString opponentText() const;
    bool teamEmphasised() const;
    bool opponentEmphasised() const;
    TextStyle teamStyle() const;
    TextStyle opponentStyle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    qint64 m_team;
    qint64 m_opponent;
    bool m_teamGotAegis;
};

// The team against the opponent after the Aegis: hero, building and tower damage.
class PostAegisBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr double kHeadGap = 10;
    static constexpr double kRowGap = 8;

    PostAegisBlock(bool teamGotAegis, const QJsonObject &team, const QJsonObject &opponent,
                   QWidget *parent = nullptr);

    AegisTag *tag() const { return m_tag; }
    QList<PostAegisRow *> rows() const { return m_rows; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PostAegisRow *paRow(const QString &key, const QString &label);
    int headingsTop() const;
    int ruleTop() const;

    bool m_teamGotAegis;
    QJsonObject m_team;
    QJsonObject m_opponent;
    PhaseSubHeader *m_header;
    AegisTag *m_tag;
    QList<PostAegisRow *> m_rows;
};

} // namespace kestrevan
