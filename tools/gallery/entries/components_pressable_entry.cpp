// Tap targets with the pressable feedback: cut sizes, lift, rest glow, and each state.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/custom/pressable_tap.h"

#include <QPainter>

namespace kestrevan::gallery {
namespace {

using S = WidgetState;

// A chip that restyles itself by state: selected-looking while pressed or focused.
PressableTapOptions chip(const QString &label, QSizeF cut, double lift, QList<BoxShadow> restGlows = {})
{
    PressableTapOptions o;
    o.onTap = [] {};
    o.shape = CutShapeBorder(cut);
    o.hoverLift = lift;
    // This has to come before the next line, which moves `restGlows` away and leaves its contents
    // unspecified.
    o.glowColor = restGlows.isEmpty() ? palette::textSecondary : palette::accent;
    o.restGlows = std::move(restGlows);
    o.contentSize = QSize(150, 40);
    // The label and the cut are captured by value because the builder is called long after this
    // function's arguments are gone. It paints from the states passed in and keeps none of its
    // own.
    o.builder = [label, cut](QPainter &p, const QRectF &r, WidgetStates states) {
        // Pressed is the one flag that changes the colours here. A hovered, focused or disabled
        // chip gets the idle fill, border and text, so any difference it shows comes from
        // PressableTap.
        const bool strong = states.testFlag(S::Pressed);
        p.fillPath(CutShapeBorder::pathFor(r, cut),
                   QColor::fromRgba(strong ? palette::accent : palette::raised));
        CutShapeBorder(cut, BorderSide::inside(strong ? palette::accent : palette::hairline, 1)).paint(p, r);
        TextPainter::draw(
            p, r, Qt::AlignCenter, label,
            AppTextStyles::chip().withColor(strong ? palette::inkOnAccent : palette::textSecondary));
    };
    return o;
}

struct Sample {
    QString name;
    PressableTapOptions options;
};

class PressablePage final : public ComponentsPage {
public:
    PressablePage() : ComponentsPage(QStringLiteral("Pressable surface"))
    {
        const Sample rows[] = {
            {QStringLiteral("cut 6 × 11, no lift"),
             chip(QStringLiteral("CARRY"), CutShapeBorder::kCutDefault, 0)},
            {QStringLiteral("cut 4 × 7, lift 1"), chip(QStringLiteral("MID"), CutShapeBorder::kCutSmall, 1)},
            {QStringLiteral("rest glow, accent glow"),
             chip(QStringLiteral("OFFLANE"), CutShapeBorder::kCutDefault, 1,
                  {BoxShadow{palette::accentGlow, {0, 0}, 12, 0}})},
        };
        // The order must match the column captions in `arrange`, which pairs them by index.
        // Pressed is combined with Hovered, as it is when a mouse button goes down over a target.
        const WidgetStates states[] = {{}, S::Hovered, S::Pressed | S::Hovered, S::Focused, S::Disabled};
        for (const Sample &row : rows) {
            // Names and rows are appended together, so the same index reaches both in `arrange`.
            m_names.append(row.name);
            QList<PressableTap *> cells;
            for (WidgetStates s : states) {
                auto *tap = new PressableTap(row.options, this);
                // The state is written straight into the tap, so the page shows all five at once
                // with no pointer or keyboard involved.
                tap->states().setValue(s);
                cells.append(tap);
            }
            m_rows.append(cells);
        }
    }

protected:
    void arrange() override
    {
        static const QString columns[] = {QStringLiteral("IDLE"), QStringLiteral("HOVER"),
                                          QStringLiteral("PRESSED"), QStringLiteral("FOCUSED (KEYBOARD)"),
                                          QStringLiteral("DISABLED STATE (INERT, REST GLOW KEPT)")};
        const double left = AppDimensions::spaceXl();
        const double labelWidth = 200;
        // What the margins and the label column leave is split evenly in five. With a margin of 50
        // and a page 1500 wide, a cell is (1500 - 100 - 200) / 5 = 240 and the PRESSED column
        // starts at 50 + 200 + 480 = 730.
        const double cell = (width() - 2 * left - labelWidth) / 5;
        double y = contentTop();
        for (int c = 0; c < 5; ++c)
            caption({left + labelWidth + c * cell, y}, columns[c]);
        y += 40;
        for (int r = 0; r < m_rows.size(); ++r) {
            caption({left, y + 10}, m_names[r], AppTextStyles::body());
            // The 150 by 40 size repeats `contentSize` from `chip`, so a change to one needs the
            // other.
            for (int c = 0; c < 5; ++c)
                m_rows[r][c]->setGeometry(int(left + labelWidth + c * cell), int(y), 150, 40);
            // A row is the chip's 40 plus 48 of free space.
            y += 40 + 48;
        }
    }

private:
    QStringList m_names;
    QList<QList<PressableTap *>> m_rows;
};

const Registration kPressable({
    QStringLiteral("components_pressable"),
    QStringLiteral("Tap targets: cuts, lift, rest glow, hover, press, focus ring, disabled"),
    kWindowSizes,
    [] { return std::make_unique<PressablePage>(); },
});

} // namespace
} // namespace kestrevan::gallery
