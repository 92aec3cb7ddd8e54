#pragma once

#include <QWidget>

namespace kestrevan {

// The Radiant/Dire badge on a hero portrait: the faction's leaf tinted green or red with "R" or
// "D" on it, named "Radiant" or "Dire" for accessibility.
class FactionLeaf final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kRadiantLeaf = QStringLiteral(":/assets/icons/leaf.svg");
    static inline const QString kDireLeaf = QStringLiteral(":/assets/icons/red_leaf.svg");
    // The leaf's side, logical pixels at zoom 1.
    static constexpr double kSize = 18;
    // The letter is nudged left and up by these insets.
    static constexpr double kLetterInsetRight = 6;
    static constexpr double kLetterInsetBottom = 2;

    explicit FactionLeaf(bool isRadiant, QWidget *parent = nullptr);

    bool isRadiant() const { return m_radiant; }
    QString leafPath() const { return m_radiant ? kRadiantLeaf : kDireLeaf; }
    QString letter() const;
    QRgb tint() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_radiant;
};

} // namespace kestrevan
