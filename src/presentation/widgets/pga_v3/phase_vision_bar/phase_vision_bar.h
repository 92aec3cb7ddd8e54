#pragma once

#include <QList>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>

class QPainter;

// The ward bar of the phase views: one segment per kind of ward activity, sized by its count,
// and a legend of the kinds shown.
namespace kestrevan {

enum class VisionKind { observer, sentry, dewarded };

struct VisionKindLook {
    QString name;  // "observer": the view keys' suffix
    QString label; // "Observer"
    QRgb fill;
    QRgb countColor;
    bool hatched;
};

// The kinds in their fixed order.
const std::array<VisionKind, 3> &visionKinds();
const VisionKindLook &visionKindLook(VisionKind kind);

// A rectangle in one colour, with rising 45° stripes 5 px apart when hatched.
struct VisionHatchPainter {
    QRgb color = 0;
    bool hatched = false;

    static constexpr double kStripeStep = 5;
    static constexpr double kStripeWidth = 1.5;
    // The primary text colour at 30 %.
    static QRgb stripeColor();

    void paint(QPainter &painter, QSizeF canvas) const;
    bool shouldRepaint(const VisionHatchPainter &old) const;
};

// The fill of one kind, rounded by `radius`; also the legend's swatch.
class VisionFill : public QWidget {
    Q_OBJECT

public:
    explicit VisionFill(VisionKind kind, double radius = 0, QWidget *parent = nullptr);

    VisionKind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VisionKind m_kind;
    double m_radius;
};

// One segment of the bar: the kind's fill with its count centred, clipped when narrow.
class VisionSegment : public QWidget {
    Q_OBJECT

public:
    VisionSegment(VisionKind kind, qint64 count, QWidget *parent = nullptr);

    VisionKind kind() const { return m_kind; }
    qint64 count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VisionKind m_kind;
    qint64 m_count;
};

class PhaseVisionBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double kBarHeight = 30;
    static constexpr double kGap = 2;
    static constexpr double kLegendGap = 8;
    static constexpr double kSwatch = 10;
    static constexpr double kSwatchLabelGap = 6;
    static constexpr double kEntryGap = 14;
    static constexpr double kLineGap = 4;

    PhaseVisionBar(qint64 observers, qint64 sentries, qint64 dewarded, QWidget *parent = nullptr);

    // The kinds with a count above 0, in order.
    QList<VisionKind> shownKinds() const;
    bool isEmpty() const { return shownKinds().isEmpty(); }
    qint64 count(VisionKind kind) const;
    static QString emptyText() { return QStringLiteral("No vision activity"); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct LegendEntry {
        QRectF swatch;
        QRectF label;
    };
    QList<LegendEntry> legendFor(int width, double *height = nullptr) const;
    void place();

    std::array<qint64, 3> m_counts;
    QWidget *m_bar = nullptr;
    QList<VisionSegment *> m_segments;
    QList<QWidget *> m_gaps;
    QList<VisionFill *> m_swatches;
};

} // namespace kestrevan
