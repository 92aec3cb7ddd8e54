#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

class QPainter;

namespace kestrevan {

// Icons of the coach callouts editor, by their code point in the Material icon font.
namespace callout_icons {
inline constexpr int add = 57415;
inline constexpr int remove = 58646;
inline constexpr int check = 57686;
inline constexpr int close = 57706;
inline constexpr int search = 58727;
inline constexpr int accessTime = 57402;
inline constexpr int infoOutline = 58173;
inline constexpr int arrowDropDown = 57496;
inline constexpr int volumeUpOutlined = 57424;
inline constexpr int recordVoiceOverOutlined = 59679;
inline constexpr int alarmAddOutlined = 59478;
inline constexpr int ruleOutlined = 61890;
inline constexpr int warningAmber = 61571;
} // namespace callout_icons

// One icon of the editor, `size` × `size`, in one colour. The editor's own glyphs (a 512 × 512
// outline each) come from a table; any other icon is taken from the project's icon set, which
// stands in for the icon font, and an icon found in neither draws nothing.
class CalloutIcon : public QWidget {
    Q_OBJECT

public:
    CalloutIcon(int icon, double size, QRgb color, QWidget *parent = nullptr);

    // The table's glyph for `icon`, or an empty text.
    static QString glyphPath(int icon);
    // The project icon standing in for the font's glyph of `icon`, or an empty text.
    static QString fallbackPath(int icon);
    // What `icon` draws from: the glyph, else the fallback, else an empty text.
    static QString sourceFor(int icon);
    // Draws `icon` fitted and centred in `box`, tinted `color`. False when there is nothing to draw.
    static bool paint(QPainter &painter, const QRectF &box, int icon, QRgb color);

    int icon() const { return m_icon; }
    double iconSize() const { return m_size; }
    QRgb color() const { return m_color; }
    void setColor(QRgb color);
    bool isFromTable() const { return !glyphPath(m_icon).isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_icon;
    double m_size;
    QRgb m_color;
};

} // namespace kestrevan
