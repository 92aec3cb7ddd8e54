#pragma once

#include "core/theme/text_style.h"
#include "data/models/role_insights/benchmark_summary.h"
#include "data/models/role_insights/goal_sentences.h"

#include <QList>
#include <QRgb>
#include <QWidget>

#include <optional>
#include <utility>

namespace kestrevan {

class DisplayText;
class PerfTag;

// The explorer's texts: a step of the app's text styles at factor 1, in `color`; no line limit at 0.
DisplayText *riExplorerText(const QString &text, TextStyle (*style)(double), QRgb color, int maxLines = 0,
                            Qt::Alignment alignment = Qt::AlignLeft);

// The (start, end) x-ranges of `count` dashes across `width`: 4 px gaps, 1.25 px kept free at each
// end for the round caps; none when they would be shorter than 2.5 px.
QList<std::pair<double, double>> riLegendDashSpans(int count, double width);

// A 24 × 10 legend sample: `dashes` round-capped strokes across its middle. It repaints only when
// the colour or the count changes.
class RiLegendLine : public QWidget {
    Q_OBJECT

public:
    static constexpr double kWidth = 24;
    static constexpr double kHeight = 10;
    static constexpr double kStroke = 2.5;

    RiLegendLine(QRgb color, int dashes, QWidget *parent = nullptr);

    void setLine(QRgb color, int dashes);
    QRgb color() const { return m_color; }
    int dashes() const { return m_dashes; }
    // Repaints asked for by a change of the line, for tests.
    int repaintRequests() const { return m_repaints; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
    int m_dashes;
    int m_repaints = 0;
};

// One legend entry: a sample, 8 px, then its caption in the small style.
class RiLegendChip : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 8;

    RiLegendChip(QWidget *sample, const QString &caption, QWidget *parent = nullptr);

    QWidget *sample() const { return m_sample; }
    QString caption() const;

private:
    QWidget *m_sample;
    DisplayText *m_caption;
};

struct RiStatTileInputs {
    QString stat;
    std::optional<RiGoalCategory> goalCategory;
    std::optional<RiBenchmarkSummary> summary;
    bool isGoal = false;
    // The bracket's name when the explorer shows another bracket than the rank names.
    std::optional<QString> bracketLabel;
};

// One stat's benchmark: its category (and the GOAL tag for a goal stat), its name, the typical
// value with its caption, and the band figures at the bottom.
class RiStatTile : public QWidget {
    Q_OBJECT

public:
    static constexpr double kHeight = 190;
    static constexpr double kPaddingHorizontal = 14;
    static constexpr double kPaddingVertical = 12;
    static constexpr double kHeadRow = 18;
    static constexpr double kNameBox = 42;
    static constexpr double kBandBlock = 38;
    static inline const QString kBandSeparator = QStringLiteral("  ·  ");

    explicit RiStatTile(RiStatTileInputs inputs, QWidget *parent = nullptr);

    // The line under the typical value.
    static QString caption(const QString &stat, const std::optional<QString> &bracketLabel);
    // "TYPICAL RANGE", "LOW · HIGH" or "LOW · MID · HIGH" by the number of bands.
    static QString bandEyebrow(int bands);
    // The stat's label, else its key with blanks for "_".
    static QString statName(const QString &stat);

    const RiStatTileInputs &inputs() const { return m_inputs; }
    QString categoryText() const;
    bool showsGoalTag() const { return m_goal != nullptr; }
    QString nameText() const;
    QString typicalText() const;
    QString captionText() const;
    // The eyebrow over the bands; empty without bands.
    QString bandEyebrowText() const;
    // The band figures, or "No band data yet".
    QString bandText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RiStatTileInputs m_inputs;
    DisplayText *m_category;
    PerfTag *m_goal = nullptr;
    DisplayText *m_name;
    DisplayText *m_typical;
    DisplayText *m_caption;
    DisplayText *m_bandEyebrow = nullptr;
    DisplayText *m_bands;
};

// Tiles in equal columns, 8 px apart both ways: 5 columns above 1000 px, 4 above 700, else 3.
class RiTileGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 8;

    explicit RiTileGrid(QList<QWidget *> tiles, QWidget *parent = nullptr);

    // For a width in logical pixels at zoom 1.
    static int columnsFor(double width);
    static double tileWidth(double width, int columns);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<QWidget *> m_tiles;
};

} // namespace kestrevan
