#pragma once

#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/text_style.h"
#include "core/utils/pga_v3_format.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPainter;

// The shared blocks of the role phase views: the phase card, its empty form, captions, inset
// blocks, two-column rows, stat chips and the verdict card. They are built from plain values the
// role views work out, and hold no state. Font sizes are screen-scaled font units, lengths
// logical pixels at zoom 1. `fmtN`, the views' integer format, is in core/utils/pga_v3_format.h.
namespace kestrevan {

class DisplayText;

// One stat chip: the figure as the caller formatted it, its caption and an optional third line.
struct PhaseChip {
    QString value;
    QString label;
    std::optional<QString> note;
    PhaseChipVariant variant = PhaseChipVariant::flat;
};

struct PhaseVerdictStat {
    QString label;
    QString value;
};

// A length rounded up to whole pixels, ignoring rounding noise just above a whole number.
int phaseCeil(double value);
// A face of the phase views at `size` screen-scaled font units.
TextStyle phaseFace(const QString &family, double size, int weight, QRgb color, double letterSpacing = 0);
// Where the baseline of a line in `style` lies below the top of its line box.
double phaseBaseline(const TextStyle &style);
// One line of text in `box`, cut with an ellipsis when it does not fit.
void drawPhaseLine(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text,
                   const TextStyle &style);
// The inset card of the phase views: panel fill, hairline border, radius 2.
void paintPhaseCard(QPainter &painter, const QRectF &rect, bool filled = true);

// Empty room of a fixed height in a column.
class PhaseGap : public QWidget {
    Q_OBJECT

public:
    explicit PhaseGap(double height, QWidget *parent = nullptr);

    QSize sizeHint() const override;

private:
    double m_height;
};

// A column of views, each as wide as the column and as tall as it asks at that width, with
// optional room above each. The blocks' own layout: exact, and height-for-width all the way.
class PhaseColumn : public QWidget {
    Q_OBJECT

public:
    explicit PhaseColumn(QWidget *parent = nullptr);

    // Takes `child` over.
    void add(QWidget *child, double gapBefore = 0);
    QList<QWidget *> items() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
        double gapBefore;
    };
    QList<Item> m_items;
};

// Views side by side sharing the width by flex factors, `gap` apart, all as tall as the tallest.
class PhaseFlexRow : public QWidget {
    Q_OBJECT

public:
    PhaseFlexRow(const QList<QWidget *> &children, const QList<int> &flex, double gap, QWidget *parent = nullptr);

    QList<QWidget *> items() const;
    // The columns' widths at `width`.
    QList<int> columnWidths(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPointer<QWidget>> m_children;
    QList<int> m_flex;
    double m_gap;
};

// One phase card: the title and the wrapping subtitle on one baseline, a hairline 10 px under
// them, and after 14 px the children, top to bottom.
class PhaseV3Shell : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 16;
    static constexpr double kTitleGap = 12;
    static constexpr double kRuleGap = 10;
    static constexpr double kBodyGap = 14;

    PhaseV3Shell(const QString &title, const QString &subtitle, const QList<QWidget *> &children,
                 QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // The blocks passed in, top to bottom.
    QList<QWidget *> blocks() const;
    // Where the body starts below the card's top.
    int bodyTop(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Header {
        QRect title;
        QRect subtitle;
        int bottom;
    };
    Header headerFor(int width) const;

    DisplayText *m_title;
    DisplayText *m_subtitle;
    PhaseColumn *m_body;
};

// The card of a phase the match never reached; it keeps 14 px below itself.
class PhaseEmpty : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 16;
    static constexpr double kLineGap = 6;
    static constexpr double kMarginBelow = 14;

    PhaseEmpty(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString title() const;
    // "<subtitle> · Match ended before this phase".
    QString line() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DisplayText *m_title;
    DisplayText *m_line;
};

// A section caption, upper-cased, on one line.
class PhaseSubHeader : public QWidget {
    Q_OBJECT

public:
    explicit PhaseSubHeader(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    static TextStyle style();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// An inset card: a captioned header with an optional trailing view at its right end, then 10 px
// below it the child.
class PhaseSubBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 12;
    static constexpr double kTrailingGap = 12;
    static constexpr double kBodyGap = 10;

    PhaseSubBlock(const QString &title, QWidget *child, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    PhaseSubHeader *header() const { return m_header; }
    QWidget *child() const { return m_child; }
    QWidget *trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Geometry {
        QRect header;
        QRect trailing;
        QRect child;
        int height;
    };
    Geometry geometryFor(int width) const;

    PhaseSubHeader *m_header;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_trailing;
};

// Two columns 12 px apart in the ratio 13 : 10, both as tall as the taller.
class PhaseRow2Hero : public PhaseFlexRow {
    Q_OBJECT

public:
    PhaseRow2Hero(QWidget *left, QWidget *right, QWidget *parent = nullptr);
};

// Two equal columns 12 px apart, both as tall as the taller.
class PhaseRow2Even : public PhaseFlexRow {
    Q_OBJECT

public:
    PhaseRow2Even(QWidget *left, QWidget *right, QWidget *parent = nullptr);
};

// One stat chip: the figure, its caption and the optional note, in its variant's border.
class PhaseChipBox : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 10;
    static constexpr double kLineGap = 4;

    explicit PhaseChipBox(const PhaseChip &chip, QWidget *parent = nullptr);

    const PhaseChip &chip() const { return m_chip; }
    QRgb borderColor() const;
    QRgb figureColor() const;
    // The opacity the whole chip is drawn at.
    double opacity() const;
    // The lines from the top: the figure, the caption and the note when there is one.
    int lineCount() const { return m_chip.note ? 3 : 2; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PhaseChip m_chip;
};

// Chips side by side in equal columns 8 px apart.
class PhaseChipRow : public PhaseFlexRow {
    Q_OBJECT

public:
    explicit PhaseChipRow(const QList<PhaseChip> &chips, QWidget *parent = nullptr);
};

// A verdict with its supporting figures: a 2 px edge in the tone's colour, the label, the
// verdict, and when there are stats a hairline and a row of them.
class PhaseVerdictCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kEdge = 2;
    static constexpr double kInset = 12;
    static constexpr double kVerdictGap = 6;
    static constexpr double kRuleGap = 10;
    static constexpr double kStatGap = 22;
    static constexpr double kStatLineGap = 4;

    PhaseVerdictCard(const QString &label, const QString &verdict, PhaseTone tone,
                     const QList<PhaseVerdictStat> &stats, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString verdict() const { return m_verdict; }
    PhaseTone tone() const { return m_tone; }
    const QList<PhaseVerdictStat> &stats() const { return m_stats; }
    QRgb edgeColor() const;
    bool hasStatRow() const { return !m_stats.isEmpty(); }
    // The stats' boxes at `width`, left to right.
    QList<QRectF> statRects(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double statsTop() const;

    QString m_label;
    QString m_verdict;
    PhaseTone m_tone;
    QList<PhaseVerdictStat> m_stats;
};

} // namespace kestrevan
