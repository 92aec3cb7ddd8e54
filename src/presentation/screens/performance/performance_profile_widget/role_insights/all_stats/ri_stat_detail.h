#pragma once

#include "core/theme/perf_skin_styles.h"
#include "core/utils/clock.h"
#include "data/models/role_insights/role_insights_data.h"
#include "data/models/role_insights/stat_rubrics.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace kestrevan {

class Timer;

// The focus dock's tone for a stat: its verdict's, else neutral.
PerfTone riDockTone(const RiStat &stat);
// The dock's tag: the verdict's dock name, else "Unjudged" for a judged stat, "No data" for a placeholder.
QString riDockTag(const RiStat &stat);
// A chip's verdict bar.
QRgb riRailToneOf(const RiStat &stat);
// A score in its shortest exact form, with ".0" for a whole number: 7 → "7.0", 6.25 → "6.25".
QString riScoreText(double score);
QRgb riTickColor(RiTag tag);
// The role summary's sentence, counting strengths, areas to improve and swings.
QString riSummarySentence(const QList<RiStat> &stats);

// The good, neutral and bad shares of a stat as one 6 px bar; a share of 0 is left out.
class RiShareBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 6;

    struct Part {
        double from = 0; // fractions of the width
        double to = 0;
        QRgb color = 0;
    };

    explicit RiShareBar(const RiStat &stat, QWidget *parent = nullptr);
    QList<Part> parts() const;
    QSize sizeHint() const override { return {100, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_good;
    int m_neutral;
    int m_bad;
};

// One 9 × 24 tick per tagged game, wrapped, and the tag counts over the game count below.
class RiTickStrip final : public QWidget {
    Q_OBJECT

public:
    explicit RiTickStrip(const RiStat &stat, QWidget *parent = nullptr);
    const QList<QWidget *> &ticks() const { return m_ticks; }
    // The counts line, as read.
    QString countsText() const { return m_countsText; }

private:
    QList<QWidget *> m_ticks;
    QString m_countsText;
};

// The outlined info icon after a stat's name: a click opens "HOW THIS IS GRADED" with the
// rubric's text, 18 px below the icon and at least 120 px from the window's sides, for 8 s.
class RiGradeInfo final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIcon = 20;
    static constexpr int kPad = 3;
    static constexpr int kGapBelow = 18;
    static constexpr int kSideRoom = 120;
    static constexpr std::chrono::seconds kShownFor{8};
    static inline const QString kHeading = QStringLiteral("HOW THIS IS GRADED");

    explicit RiGradeInfo(QString judgedBy, QWidget *parent = nullptr);
    ~RiGradeInfo() override;

    void open();
    // The open popup, or none.
    QWidget *popup() const { return m_popup; }
    QSize sizeHint() const override { return {kIcon + 2 * kPad, kIcon + 2 * kPad}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_judgedBy;
    QPointer<QWidget> m_popup;
    Timer *m_timer;
};

// The explanation of one stat: its tag, category and score, its name with the grading note, what
// it measures and, when judged, the share bar, the shares and the tick strip.
QWidget *riStatDetail(const RiStat &stat, const RiRubrics &rubrics);

} // namespace kestrevan
