#pragma once

#include "core/theme/pga_debrief_styles.h"

#include <QWidget>

namespace kestrevan {

// The ring of a phase score: a faint track and an arc from the top, clockwise, filled by the
// score out of ten. Repaints only when its fraction or colour changes.
class DebriefRadialPainter {
public:
    static constexpr double kStroke = 9;

    DebriefRadialPainter(double fraction, QRgb color) : m_fraction(fraction), m_color(color) {}

    double fraction() const { return m_fraction; }
    QRgb color() const { return m_color; }
    // Whether an arc is drawn over the track.
    bool drawsArc() const { return m_fraction > 0; }
    bool shouldRepaint(const DebriefRadialPainter &old) const
    {
        return old.m_fraction != m_fraction || old.m_color != m_color;
    }
    void paint(QPainter &painter, const QRectF &square) const;

private:
    double m_fraction;
    QRgb m_color;
};

// A phase score out of ten as a coloured ring with the number inside and "PHASE SCORE" under it.
class PgaV3RadialPhaseScore : public QWidget {
    Q_OBJECT

public:
    static constexpr double kLabelGap = 10;
    static inline const QString kLabel = QStringLiteral("PHASE SCORE");
    static inline const QString kOutOf = QStringLiteral("/ 10");

    explicit PgaV3RadialPhaseScore(double score, double size = 112, QWidget *parent = nullptr);

    // Green from 7, amber from 5, red below.
    static PgaDebriefTone toneFor(double score);
    static double fractionFor(double score);

    void setScore(double score);
    double score() const { return m_score; }
    QString scoreText() const { return QString::number(m_score, 'f', 1); }
    const DebriefRadialPainter &ring() const { return m_ring; }
    int ringPaints() const { return m_ringPaints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildRing();

    double m_score;
    double m_size;
    DebriefRadialPainter m_ring{0, 0};
    QPixmap m_ringCache;
    int m_ringPaints = 0;
};

} // namespace kestrevan
