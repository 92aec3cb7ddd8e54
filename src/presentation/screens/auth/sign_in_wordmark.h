#pragma once

#include <QWidget>

namespace kestrevan {

// The product's mark (22, no glow) with the name logo 14 high to its right, both in the light
// accent; one element named "Kestrevan" for assistive technology. Lengths at zoom 1.
class SignInWordmark final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMarkSize = 22;
    static constexpr double kNameHeight = 14;
    static constexpr double kGap = 10;
    static inline const QString kNameLogo = QStringLiteral(":/assets/icons/kestrevan_name_logo.svg");

    explicit SignInWordmark(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevan
