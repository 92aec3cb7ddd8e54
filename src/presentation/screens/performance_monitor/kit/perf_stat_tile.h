#pragma once

#include "presentation/screens/performance_monitor/kit/perf_cell.h"

#include <QWidget>

#include <optional>

namespace kestrevan {
class DisplayText;
}

namespace kestrevan::perf_monitor {

// One figure of the tile row: a small label, the value in the large number style (in its tone's
// colour) and an optional detail line, in a filled box of a fixed width.
class PerfStatTile final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 12;
    static constexpr int kDefaultWidth = 190;

    explicit PerfStatTile(QWidget *parent = nullptr);

    // Updates the tile in place.
    void setContent(const QString &label, const QString &value, const std::optional<QString> &detail,
                    PerfTone tone, double width);

    DisplayText *label() const { return m_label; }
    DisplayText *value() const { return m_value; }
    DisplayText *detail() const { return m_detail; }
    PerfTone tone() const { return m_tone; }

    // The tile's fixed width, and the height its texts take wrapped at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DisplayText *m_label;
    DisplayText *m_value;
    DisplayText *m_detail;
    PerfTone m_tone = PerfTone::None;
};

} // namespace kestrevan::perf_monitor
