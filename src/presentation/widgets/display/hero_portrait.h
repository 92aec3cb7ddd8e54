#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <utility>

namespace kestrevan {

// A hero's picture in a `size` × `size` square (logical pixels at zoom 1), cover-fitted at
// `alignment`. An empty path, or a picture that does not load, shows the placeholder instead: the
// square in the placeholder slate with the person icon in muted grey, `iconSize` or half the square wide.
class HeroPortrait : public QWidget {
    Q_OBJECT

public:
    static inline const QString kPersonIconPath = QStringLiteral(":/assets/icons/person.svg");

    HeroPortrait(const QString &heroIconPath, double size, std::optional<double> iconSize = std::nullopt,
                 Qt::Alignment alignment = Qt::AlignCenter, QWidget *parent = nullptr);

    // A box `aspect` (width ÷ height) times as wide as it is high, with rounded corners; the
    // square without corners by default.
    void setShape(double aspect, double radius);
    double aspect() const { return m_aspect; }
    // The placeholder's colours, where a view's look differs from the shared one.
    void setPlaceholderColors(QRgb fill, QRgb icon);

    bool showsPlaceholder() const { return m_image.isNull(); }
    // Rounds the box's corners (logical pixels at zoom 1); 0, the default, keeps them square.
    void setCornerRadius(double radius);
    double cornerRadius() const { return m_radius; }
    // The placeholder icon's side in logical pixels at zoom 1.
    double placeholderIconSize() const { return m_iconSize.value_or(m_size / 2); }
    // The part of the picture shown in a square of `side`: the cover crop at the alignment.
    static QRectF coverSource(QSizeF image, double side, Qt::Alignment alignment);
    // The same for a box of any shape.
    static QRectF coverSource(QSizeF image, QSizeF box, Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
    double m_aspect = 1;
    double m_radius = 0;
    std::optional<std::pair<QRgb, QRgb>> m_placeholderColors;
    std::optional<double> m_iconSize;
    Qt::Alignment m_alignment;
    QImage m_image;
};

} // namespace kestrevan
