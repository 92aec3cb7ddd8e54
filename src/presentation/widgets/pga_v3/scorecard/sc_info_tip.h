#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace kestrevan {

class PgaV3TipCard;
class Timer;

// A small drawn "i" that explains a stat: resting the pointer on it shows `message` in a tooltip,
// above the icon when there is room. The message comes from the server, so it is shown as plain
// text in our own card, never through the toolkit's rich-text tooltip.
class ScInfoTip : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSize = 11;
    // The tooltip's widest text line, and its distance from the icon and the window's edges.
    static constexpr double kTipMaxTextWidth = 260;
    static constexpr double kTipGap = 4;

    explicit ScInfoTip(const QString &message, QWidget *parent = nullptr);
    ~ScInfoTip() override;

    QString message() const { return m_message; }
    // The toolkit's standard wait before a tooltip opens.
    std::chrono::milliseconds hoverDelay() const;
    // The message's lines, wrapped at `maxWidth`.
    QStringList tipLines(double maxWidth) const;
    // The tooltip while it is shown.
    PgaV3TipCard *tooltip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showTooltip();
    void hideTooltip();

    QString m_message;
    Timer *m_delay;
    QPointer<PgaV3TipCard> m_tooltip;
};

} // namespace kestrevan
