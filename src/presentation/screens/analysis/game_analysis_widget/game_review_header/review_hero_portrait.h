#pragma once

#include <QImage>
#include <QWidget>

namespace kestrevan {

// The small hero picture of the header's most played row: a framed square with a hairline
// border, the picture cover-fitted inside; a plain fill when there is no picture to show.
class ReviewHeroPortrait final : public QWidget {
    Q_OBJECT

public:
    // Logical pixels at zoom 1.
    static constexpr double kSize = 24;
    static constexpr double kInset = 1;
    static constexpr double kRadius = 2;
    static constexpr double kInnerRadius = 1;

    // `file` is the picture to open; empty for none.
    explicit ReviewHeroPortrait(const QString &file, QWidget *parent = nullptr);

    bool showsFill() const { return m_image.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace kestrevan
