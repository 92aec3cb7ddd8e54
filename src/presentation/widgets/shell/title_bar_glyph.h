#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace kestrevan {

// The line drawings of the title bar, painted on a 16-unit grid. The last four are the window
// buttons of our frameless window.
enum class TitleBarGlyph { back, forward, update, coach, clock, minimize, maximize, restore, close };

// How a glyph meets the screen. `ratio` is physical pixels per design pixel (device pixel ratio
// times UI zoom); `devicePixelRatio` is physical pixels per painter unit.
struct TitleBarGlyphScale {
    double ratio = 1;
    double devicePixelRatio = 1;
};

// Stroke width in physical pixels: round(1.3 × ratio), within 1..16.
int titleBarStrokePixels(double ratio);
// A coordinate (physical pixels) moved onto the grid its stroke needs: odd strokes on pixel
// centres, even strokes on pixel edges.
double titleBarSnapPhysical(double physical, int strokePixels);

// Paints `glyph` into the square `box` (painter units), outline only, round caps and joins.
void paintTitleBarGlyph(QPainter &painter, const QRectF &box, TitleBarGlyph glyph, const QColor &color,
                        TitleBarGlyphScale scale);

// A glyph as a widget of `size` design pixels (at the UI zoom). It keeps its picture and paints
// it again only when the glyph, the colour or the pixel ratio changes.
class TitleBarGlyphIcon final : public QWidget {
    Q_OBJECT

public:
    TitleBarGlyphIcon(TitleBarGlyph glyph, double size, const QColor &color, QWidget *parent = nullptr);

    TitleBarGlyph glyph() const { return m_glyph; }
    QColor color() const { return m_color; }
    void setGlyph(TitleBarGlyph glyph);
    void setColor(const QColor &color);
    int pictureBuilds() const { return m_builds; }

    // The glyph as a picture of `size` logical pixels, for menus.
    static QPixmap picture(TitleBarGlyph glyph, double size, const QColor &color, double devicePixelRatio);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TitleBarGlyph m_glyph;
    double m_size;
    QColor m_color;
    QPixmap m_picture;
    double m_pictureRatio = 0;
    int m_builds = 0;
};

} // namespace kestrevan
