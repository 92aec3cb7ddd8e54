#pragma once

#include "core/theme/perf_skin_styles.h"

#include <QWidget>

namespace kestrevan {

// The profile skin's 1-px hairline: as wide as its parent gives it and 1 px tall, or, vertical,
// 1 px wide and as tall as its parent gives it.
class PerfHairline : public QWidget {
    Q_OBJECT

public:
    explicit PerfHairline(bool vertical = false, QWidget *parent = nullptr);

    bool isVertical() const { return m_vertical; }
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_vertical;
};

// A 2-px bar in a tone's colour with corners of radius 2, stretched along its row.
class PerfEdgeBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 2;
    static constexpr double kRadius = 2;

    explicit PerfEdgeBar(PerfTone tone, QWidget *parent = nullptr);

    PerfTone tone() const { return m_tone; }
    QSize sizeHint() const override { return {kWidth, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PerfTone m_tone;
};

} // namespace kestrevan
