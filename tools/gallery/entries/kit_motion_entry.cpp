// Motion kit frames: the travelling selection fill of a jump over three segments, a neighbour
// sweep, a reveal's fade and rise, a shake, a count-up and a swap, each as still frames on their
// clocks.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/motion/count_up_text.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/select_sweep.h"
#include "presentation/widgets/motion/shake.h"
#include "presentation/widgets/motion/swap_content.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QPainter>

namespace kestrevan::gallery {
namespace {

constexpr double kSegmentWidth = 96;
constexpr double kSegmentHeight = 34;
constexpr double kSegmentGap = 6;

// One segment: the chip outline, a fill clipped to `fill` (segment coordinates), the label.
void paintSegment(QPainter &p, const QRectF &box, const QString &label, std::optional<QRectF> fill, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF cut = CutShapeBorder::kCutDefault;
    p.fillPath(CutShapeBorder::pathFor(box, cut), QColor::fromRgba(palette::raised));
    if (fill && fill->width() > 0) {
        p.save();
        p.setClipRect(fill->translated(box.topLeft()));
        p.fillPath(CutShapeBorder::pathFor(box, cut), QColor::fromRgba(palette::accent));
        p.restore();
    }
    CutShapeBorder(cut, BorderSide::inside(palette::hairline, 1)).paint(p, box);
    TextPainter::draw(p, box, Qt::AlignCenter, label,
                      AppTextStyles::chip().withColor(dark ? palette::inkOnAccent : palette::textSecondary));
    p.restore();
}

class MotionPage final : public ComponentsPage {
public:
    MotionPage() : ComponentsPage(QStringLiteral("Motion kit · frames"))
    {
        m_count = new CountUpText(73.456, {.style = AppTextStyles::numberXl()}, this);
        for (bool selected : {true, false}) {
            auto *label = new QWidget;
            label->setFixedSize(int(kSegmentWidth), int(kSegmentHeight));
            m_live.append(new SelectSweep(label, selected, EdgeDirection::Left,
                                          CutShapeBorder(CutShapeBorder::kCutDefault), std::nullopt,
                                          std::nullopt, this));
        }
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        // Under the "live" caption, level with the count-up frames.
        const double y = contentTop() + 636;
        m_count->move(int(left + 760), int(y));
        m_live[0]->setGeometry(int(left + 960), int(y), int(kSegmentWidth), int(kSegmentHeight));
        m_live[1]->setGeometry(int(left + 960 + kSegmentWidth + kSegmentGap), int(y), int(kSegmentWidth),
                               int(kSegmentHeight));
    }

    void paintPage(QPainter &p) override
    {
        ComponentsPage::paintPage(p);
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        const TextStyle cap = AppTextStyles::eyebrow();
        const TextStyle code = AppTextStyles::code().withColor(palette::textTertiary);
        const QStringList labels{QStringLiteral("ONE"), QStringLiteral("TWO"), QStringLiteral("THREE"),
                                 QStringLiteral("FOUR"), QStringLiteral("FIVE")};

        // A jump from segment 0 to 3 (left) and back from 3 to 0 (right).
        text(p, {left, y}, QStringLiteral("TRAVEL 0 → 3 (320 MS, HOP SHARE 1/2.8)        TRAVEL 3 → 0 (MIRRORED)"), cap);
        y += 24;
        const TravelPlan plan{3, SweepRelay::hopShare(3)};
        const QSizeF size(kSegmentWidth, kSegmentHeight);
        for (int ms = 0; ms <= 320; ms += 40) {
            const double t = ms / 320.0;
            text(p, {left, y + 8}, QStringLiteral("%1 ms").arg(ms, 3), code);
            for (int forward = 1; forward >= 0; --forward) {
                const double x0 = left + 60 + (forward ? 0 : 4 * (kSegmentWidth + kSegmentGap) + 40);
                for (int i = 0; i < 4; ++i) {
                    const int hop = forward ? i : 3 - i;
                    TravelSpan span = SweepRelay::spanAt(plan, hop, t);
                    if (!forward)
                        span = span.mirrored();
                    const bool covered = hop > 0 && hop < 3 && SweepRelay::spanAt(plan, hop, t).start < 0.5 &&
                                         SweepRelay::spanAt(plan, hop, t).end > 0.5;
                    const bool selected = forward ? i == 3 : i == 0;
                    const QRectF fill(QPointF(span.start * size.width(), 0), QPointF(span.end * size.width(), size.height()));
                    paintSegment(p, QRectF(QPointF(x0 + i * (kSegmentWidth + kSegmentGap), y), size), labels[i], fill,
                                 selected || covered);
                }
            }
            y += kSegmentHeight + 8;
        }

        y += 12;
        text(p, {left, y}, QStringLiteral("NEIGHBOUR · NEW GROWS 180 MS (ENTER) · OLD DRAINS 120 MS (FLIPPED ACCELERATE)"), cap);
        y += 24;
        for (int ms = 0; ms <= 180; ms += 36) {
            const double grow = MotionCurves::enter().transform(ms / 180.0);
            const double drain = MotionCurves::exitReverse().transform(1.0 - std::min(1.0, ms / 120.0));
            const double x0 = left + (ms / 36) * (2 * kSegmentWidth + 40);
            paintSegment(p, QRectF(QPointF(x0, y), size), labels[0],
                         SelectSweep::sweepRect(size, EdgeDirection::Right, drain), drain > 0.5);
            paintSegment(p, QRectF(QPointF(x0 + kSegmentWidth + kSegmentGap, y), size), labels[1],
                         SelectSweep::sweepRect(size, EdgeDirection::Left, grow), true);
            text(p, {x0, y + kSegmentHeight + 4}, QStringLiteral("%1 ms").arg(ms), code);
        }
        y += kSegmentHeight + 32;

        text(p, {left, y}, QStringLiteral("REVEAL · 320 MS · 12 PX RISE (ENTER CURVE)        SHAKE dx(t), 8 PX"), cap);
        y += 24;
        for (int ms = 0; ms <= 320; ms += 40) {
            const double v = MotionCurves::enter().transform(ms / 320.0);
            const QRectF slot(left + (ms / 40) * 64, y, 56, 40);
            p.setPen(QPen(QColor::fromRgba(palette::hairlineFaint), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(slot);
            p.save();
            p.setOpacity(v);
            p.fillRect(slot.translated(0, 12 * (1 - v)), QColor::fromRgba(palette::accent));
            p.restore();
            text(p, {slot.left(), y + 56}, QStringLiteral("%1").arg(ms), code);
        }
        // The shake's offset over its 320 ms.
        const QRectF plot(left + 640, y, 360, 44);
        p.setPen(QPen(QColor::fromRgba(palette::hairline), 1));
        p.drawLine(QPointF(plot.left(), plot.center().y()), QPointF(plot.right(), plot.center().y()));
        QPainterPath path;
        for (int i = 0; i <= 200; ++i) {
            const double t = i / 200.0;
            const QPointF point(plot.left() + t * plot.width(), plot.center().y() - Shake::offsetAt(t, 8) * 2.5);
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        p.setPen(QPen(QColor::fromRgba(palette::accent), 1.5));
        p.drawPath(path);
        y += 84;

        text(p, {left, y}, QStringLiteral("COUNT-UP · 600 MS · FINAL EXACT"), cap);
        text(p, {left + 760, y}, QStringLiteral("LIVE · COUNT-UP AT REST · SWEEP SELECTED / NOT"), cap);
        y += 24;
        for (int ms = 0; ms <= 600; ms += 100) {
            const double progress = MotionCurves::enter().transform(ms / 600.0);
            const QString shown = CountUpText::formatNumber(progress < 1 ? 73.456 * progress : 73.456, 2);
            text(p, {left + (ms / 100) * 100, y}, shown, AppTextStyles::numberLg().withColor(palette::textPrimary));
            text(p, {left + (ms / 100) * 100, y + 30}, QStringLiteral("%1 ms").arg(ms), code);
        }
        y += 64;

        // A swap under full motion: the old child fades where it stands, the new one waits, then
        // fades in while it rises 8 px.
        text(p, {left, y},
             QStringLiteral("SWAP · OLD FADES 120 MS IN PLACE (FLIPPED ACCELERATE) · NEW WAITS 120 MS, THEN RISES 8 PX OVER 220 MS"),
             cap);
        y += 24;
        const SwitchTransition swap = SwapContent::transitionFor(false, true, SwapContent::kDistance);
        const QList<int> times{0, 40, 80, 120, 160, 200, 240, 280, 340};
        for (int i = 0; i < times.size(); ++i) {
            const int ms = times[i];
            const QRectF slot(left + i * 96, y, 84, 36);
            p.setPen(QPen(QColor::fromRgba(palette::hairlineFaint), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(slot);
            const double leaving = swap.outCurve.transform(1.0 - std::min(1.0, ms / 120.0));
            const double entering = swap.inCurve.transform(ms / 340.0);
            p.save();
            p.setOpacity(leaving);
            p.fillRect(slot, QColor::fromRgba(palette::textTertiary));
            p.setOpacity(entering);
            p.fillRect(slot.translated(0, swap.offset(entering, false, slot.height())),
                       QColor::fromRgba(palette::accent));
            p.restore();
            text(p, {slot.left(), y + 44}, QStringLiteral("%1 ms").arg(ms), code);
        }
    }

private:
    CountUpText *m_count;
    QList<SelectSweep *> m_live;
};

const Registration kMotion({
    QStringLiteral("kit_motion"),
    QStringLiteral("Select-sweep travel frames, neighbour sweep, reveal, shake, count-up, swap"),
    {QSize(1440, 900)},
    [] { return std::make_unique<MotionPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
