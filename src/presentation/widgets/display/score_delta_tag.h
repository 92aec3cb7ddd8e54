#pragma once

#include <QWidget>

namespace kestrevan {

// "▲ +4.2 with [mark] KESTREVAN": how much a score changed with the coach, in green when
// `positive` and red otherwise (the arrow then points down). `value` is shown as given; the
// caller formats it, sign included.
class ScoreDeltaTag : public QWidget {
    Q_OBJECT

public:
    static inline const QString kArrowPath = QStringLiteral(":/assets/icons/arrow-up.svg");
    static inline const QString kWordmarkPath = QStringLiteral(":/assets/icons/kestrevan_name_logo.svg");

    ScoreDeltaTag(const QString &value, bool positive, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    bool positive() const { return m_positive; }
    QRgb tone() const;
    // The tone at 10 % over the dark base.
    QRgb fill() const;
    // The arrow's turn in degrees: 0 up, 180 down.
    double arrowRotation() const { return m_positive ? 0.0 : 180.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    bool m_positive;
};

} // namespace kestrevan
