#pragma once

#include "core/scorecard/sc_verdict_engine.h"

#include <QWidget>

namespace kestrevan {

// A verdict's label, upper-cased, in a thin outline of the verdict's colour.
class ScVerdictPill : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadX = 6;
    static constexpr double kPadY = 2;

    explicit ScVerdictPill(const ScVerdict &verdict, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QRgb color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ScVerdict m_verdict;
    QString m_text;
};

// The verdict meter: a thin track filled from the left to `percent` (clamped to 0..100).
class ScVerdictBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double kHeight = 5;

    ScVerdictBar(double percent, QRgb color, QWidget *parent = nullptr);

    double percent() const { return m_percent; }
    QRgb color() const { return m_color; }
    // The filled part in this widget's coordinates.
    QRectF fillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_percent;
    QRgb m_color;
};

} // namespace kestrevan
