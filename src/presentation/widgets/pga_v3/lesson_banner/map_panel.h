#pragma once

#include "presentation/widgets/motion/animation_value.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace kestrevan::pga_lesson {

// The frame both lesson banners sit in: 240 high, the map picture covering it under a
// left-to-right shade (deeper when dimmed), an optional overlay layer, then the content 28 px in
// from the sides, vertically centred. The border brightens on hover.
class MapPanel : public QWidget {
    Q_OBJECT

public:
    static inline const QString kPicture = QStringLiteral(":/assets/lessons/map741_green_clip.jpg");
    static constexpr int kContentInset = 28;
    static constexpr std::chrono::milliseconds kHoverDuration{180};

    // Takes `content` and `overlay` (none: no layer) over.
    MapPanel(QWidget *content, bool dimmed, QWidget *overlay = nullptr, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QWidget *overlay() const { return m_overlay; }
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();
    const QPixmap &coverPicture();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_overlay;
    bool m_dimmed;
    bool m_hovered = false;
    AnimationValue m_hover;
    QPixmap m_cover; // the picture at the panel's size
};

} // namespace kestrevan::pga_lesson
