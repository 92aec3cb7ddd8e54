#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class SettingsChip;
class SweepRelay;

// One tab of the editor's tab bar.
struct CalloutSegment {
    QString key;
    QString label;
    // A callout icon code point, drawn before the label.
    std::optional<int> icon{};
};

// The editor's tab bar: one settings chip per segment, equal widths, 8 apart, the selected one
// filled. The relay sweeps the fill from the old chip to the new one.
class CalloutSegmentBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 8;
    static constexpr double kIconSize = 16;

    // `relay` belongs to the owner; without one the bar keeps its own.
    CalloutSegmentBar(QList<CalloutSegment> segments, int selectedIndex, SweepRelay *relay,
                      std::function<void(int index)> onSelect, QWidget *parent = nullptr);

    // A rebuild with a new selection.
    void setSelectedIndex(int index);
    // New labels for the same segments: the selection and the relay are left as they are.
    void setSegments(QList<CalloutSegment> segments);
    int selectedIndex() const { return m_selected; }
    const QList<CalloutSegment> &segments() const { return m_segments; }
    QList<SettingsChip *> chips() const { return m_chips; }
    SweepRelay *relay() const { return m_relay; }

private:
    void build(bool reselect = true);

    QList<CalloutSegment> m_segments;
    int m_selected;
    QPointer<SweepRelay> m_relay;
    std::function<void(int)> m_onSelect;
    QList<SettingsChip *> m_chips;
};

} // namespace kestrevan
