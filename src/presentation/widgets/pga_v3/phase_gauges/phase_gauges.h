#pragma once

#include "core/theme/text_style.h"

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// The gauges of the role phase views: the ring, the participation ring, the level block and the
// centred difference bar. Stateless views of plain numbers; lengths are logical pixels at zoom 1.
namespace kestrevan {

// A ring gauge: the faint full circle and, from the top clockwise, the blue arc of `percent`.
struct RingPainter {
    double percent = 0; // 0 to 100
    double stroke = 7;

    // `canvas` in logical pixels; `stroke` at zoom 1 and scaled by `zoom`.
    void paint(QPainter &painter, QSizeF canvas, double zoom = 1) const;
    // Only a change of the fraction or the stroke shows.
    bool shouldRepaint(const RingPainter &old) const;
};

// A percentage gauge: a ring of `size` with the clamped, rounded percent at its centre ("—" when
// absent), and `label` 12 px to its right.
class PhaseParticipationRing : public QWidget {
    Q_OBJECT

public:
    static constexpr double kLabelGap = 12;

    PhaseParticipationRing(std::optional<double> percent, const QString &label, double size = 72, double stroke = 7,
                           QWidget *parent = nullptr);

    // clamp(percent, 0, 100), an absent percent as 0.
    double fill() const;
    QString centerText() const;
    RingPainter ring() const { return {fill(), m_stroke}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_percent;
    QString m_label;
    double m_size;
    double m_stroke;
};

// The level at ten minutes: a 76 px ring filled by the "xp / next" progress, with the level at its
// centre, and beside it the label, the XP and the progress line.
class PhaseLevelBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 12;
    static constexpr double kRing = 76;
    static constexpr double kRingStroke = 6;
    static constexpr double kColumnGap = 14;
    static constexpr double kLineGap = 4;

    PhaseLevelBlock(std::optional<qint64> level, std::optional<qint64> xp, std::optional<QString> xpToNext,
                    const QString &label, QWidget *parent = nullptr);

    // The ring's fill for a progress text: first / second × 100 capped at 100; 0 without a "/",
    // with an unreadable part read as 0, or with a second number of 0 or less.
    static double progressPercent(const std::optional<QString> &xpToNext);

    QString levelText() const;
    QString xpText() const;
    // "<xpToNext> to next", or nothing when the progress is absent or empty.
    std::optional<QString> nextText() const;
    RingPainter ring() const { return {progressPercent(m_xpToNext), kRingStroke}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<std::pair<QString, TextStyle>> columnLines() const;

    std::optional<qint64> m_level;
    std::optional<qint64> m_xp;
    std::optional<QString> m_xpToNext;
    QString m_label;
};

// A difference from zero: the caption with the signed value at the right, and 8 px below a bar
// filled from its centre towards the value's side, clamped at `scale`.
class PhaseDiffBar : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;

    static constexpr double kBarGap = 8;
    static constexpr double kBarHeight = 10;
    static constexpr double kUnboundedWidth = 200;
    static constexpr double kFillOpacity = 0.85;

    PhaseDiffBar(const QString &label, double value, double scale, Format format, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    // "+" for a positive value, then the formatter's text of the unclamped value.
    QString valueText() const;
    QRgb toneColor() const;
    // clamp(value, −scale, scale) / scale; 0 when the scale is not above 0.
    double fraction() const;
    // The bar, and its fill (empty when there is none), at `width`.
    QRectF barRect(int width) const;
    QRectF fillRect(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    double m_value;
    double m_scale;
    Format m_format;
};

} // namespace kestrevan
