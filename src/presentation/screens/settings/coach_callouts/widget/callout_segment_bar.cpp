/*
 * Lays out one chip per segment and refills the chips' options whenever the selection or the
 * labels change. The chips are created once, so their number is fixed for the bar's life. A tap
 * only reports its index to the callback; the selection moves when the owner calls
 * `setSelectedIndex`.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_segment_bar.h"

#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QHBoxLayout>

namespace kestrevan {

CalloutSegmentBar::CalloutSegmentBar(QList<CalloutSegment> segments, int selectedIndex, SweepRelay *relay,
                                     std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent),
      m_segments(std::move(segments)),
      m_selected(selectedIndex),
      m_relay(relay ? relay : new SweepRelay(this)),
      m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("callout-segment-bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    for (int i = 0; i < m_segments.size(); ++i) {
        auto *chip = new SettingsChip({}, this);
        chip->setObjectName(m_segments[i].key);
        // Ignoring the label's own width, together with the equal stretch, is what makes the chips
        // equally wide.
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(chip, 1);
        m_chips.append(chip);
    }
    build();
}

void CalloutSegmentBar::setSelectedIndex(int index)
{
    m_selected = index;
    build();
}

void CalloutSegmentBar::setSegments(QList<CalloutSegment> segments)
{
    // `build` indexes the segments by chip position, so a list of another length is refused and
    // the old one stays.
    if (segments.size() != m_chips.size())
        return;
    m_segments = std::move(segments);
    build(false);
}

void CalloutSegmentBar::build(bool reselect)
{
    // The relay learns the new selection before the loop asks it for edges and slots. New labels
    // alone skip this step. The relay may belong to the owner, and if it is destroyed first the
    // chips are built without a sweep.
    if (m_relay && reselect)
        m_relay->select(m_selected, this);
    for (int i = 0; i < m_chips.size(); ++i) {
        const CalloutSegment &segment = m_segments[i];
        const bool selected = i == m_selected;
        SettingsChipOptions options;
        options.label = segment.label;
        options.selected = selected;
        options.fit = true;
        options.onTap = [this, i] {
            if (m_onSelect)
                m_onSelect(i);
        };
        if (segment.icon) {
            // Copied out so that the painter callback does not refer to a segment that
            // `setSegments` may replace.
            const int icon = *segment.icon;
            options.iconSize = {kIconSize, kIconSize};
            options.iconBuilder = [icon](QPainter &painter, const QRectF &box, QRgb color) {
                CalloutIcon::paint(painter, box, icon, color);
            };
        }
        if (m_relay) {
            options.direction = m_relay->edgeFor(selected);
            options.slot = m_relay->slot(i);
        }
        m_chips[i]->setOptions(std::move(options));
    }
}

} // namespace kestrevan
