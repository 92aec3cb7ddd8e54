#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace kestrevan {

// Our SVG icons drawn in one colour: the icon's shape filled with the tint. Rendered once per
// path, size, tint and pixel ratio and kept in a small cache.
class SvgIcon {
public:
    SvgIcon() = delete;

    // The tinted icon at `size` logical pixels; a null image when the file is missing or invalid.
    static QImage image(const QString &path, QSizeF size, QRgb tint, qreal devicePixelRatio);
    // Draws the icon fitted into `box` (centred, aspect kept). False when it could not be drawn.
    static bool paint(QPainter &painter, const QRectF &box, const QString &path, QRgb tint);
    // Whether `path` names an icon that renders.
    static bool exists(const QString &path);
};

// A widget showing one of our icons in one colour, fitted into whatever size it is given.
class SvgIconView final : public QWidget {
    Q_OBJECT

public:
    SvgIconView(QString path, QRgb tint, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QRgb tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QRgb m_tint;
};

} // namespace kestrevan
