#pragma once

#include <QWidget>

namespace kestrevan::perf_monitor {

// The monitor's bordered label: the label in the header style inside a 1 px border of `color`.
// Not the profile's selectable chip of the same name.
class PerfChip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadX = 6;
    static constexpr double kPadY = 2;

    PerfChip(QString label, QRgb color, QWidget *parent = nullptr);

    void setContent(const QString &label, QRgb color);
    QString label() const { return m_label; }
    QRgb color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QRgb m_color;
};

} // namespace kestrevan::perf_monitor
