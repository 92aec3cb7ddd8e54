#pragma once

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class StyledText;

// One wheel of the minutes-and-seconds dialog: items 34 high, centred in the number style at 15,
// the selected one in a filled band between two lines at the middle, the unit label under it.
// The mouse wheel, a drag and the arrow keys turn it; it always comes to rest on an item.
class MmssWheel : public QWidget {
    Q_OBJECT

public:
    static constexpr double kItemHeight = 34;
    static constexpr double kItemFontSize = 15;
    static constexpr int kUnitGap = 4;

    MmssWheel(QStringList labels, int index, std::function<void(int index)> onChanged, const QString &unit,
              QWidget *parent = nullptr);

    int index() const { return m_index; }
    // Turns the wheel to `index` (clamped) and reports a change.
    void setIndex(int index);
    int count() const { return int(m_labels.size()); }
    const QStringList &labels() const { return m_labels; }
    // The offset of a drag in progress, in items (0 at rest).
    double dragOffset() const { return m_dragOffset; }
    // The wheel's band, in the widget's coordinates.
    QRectF band() const;
    StyledText *unitText() const { return m_unit; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double wheelHeight() const;

    QStringList m_labels;
    int m_index;
    std::function<void(int)> m_onChanged;
    StyledText *m_unit;
    double m_dragOffset = 0;
    std::optional<double> m_pressY;
    bool m_dragged = false;
    int m_wheelRemainder = 0;
};

// The wheels' starting minute and second for `seconds`: the minute truncated toward zero and
// clamped to 0..maxMinutes, the second the non-negative remainder.
std::pair<int, int> splitMmss(int seconds, int maxMinutes);

// Two wheels, minutes 0..maxMinutes and seconds 00..59, in a modal dialog titled `title`.
// Completes with the picked seconds on "Set", none on "Cancel", a click outside or Escape.
QFuture<std::optional<int>> showMmssWheelPicker(QWidget *context, int seconds, const QString &title,
                                                int maxMinutes = 90);

} // namespace kestrevan
