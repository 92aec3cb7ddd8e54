#pragma once

#include "presentation/widgets/display/display_text.h"

#include <QMargins>
#include <QWidget>

#include <optional>

namespace kestrevan {

// The profile skin's panel: a box in `color` with corners of radius 2, holding its child inside
// `padding` (logical pixels at zoom 1).
class PerfPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 2;

    PerfPanel(QWidget *child, QMargins padding, std::optional<QRgb> color = std::nullopt, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QRgb color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    QRgb m_color;
};

// A section eyebrow: the text upper-cased, one line cut with an ellipsis.
class PerfEyebrow : public DisplayText {
    Q_OBJECT

public:
    explicit PerfEyebrow(const QString &text, std::optional<QRgb> color = std::nullopt, QWidget *parent = nullptr);
};

// A panel's heading: the eyebrow, 4 px, then the title, wrapped without a line limit.
class PerfPanelHeading : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 4;

    PerfPanelHeading(const QString &eyebrow, const QString &title, QWidget *parent = nullptr);

    PerfEyebrow *eyebrow() const { return m_eyebrow; }
    DisplayText *title() const { return m_title; }

private:
    PerfEyebrow *m_eyebrow;
    DisplayText *m_title;
};

} // namespace kestrevan
