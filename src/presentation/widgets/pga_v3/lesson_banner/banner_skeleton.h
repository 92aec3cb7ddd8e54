#pragma once

#include <QWidget>

namespace kestrevan::pga_lesson {

// The lesson banner's placeholder while the first answer is awaited: an empty 240-high box.
class BannerSkeleton final : public QWidget {
    Q_OBJECT

public:
    explicit BannerSkeleton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevan::pga_lesson
