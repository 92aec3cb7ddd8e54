#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

namespace kestrevan {

// One level-timing chip: the key (a level) in a small outlined box, then its value (a time).
class ScLevelChip : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 4;
    static constexpr double kKeyBox = 22;
    static constexpr double kKeyGap = 6;

    ScLevelChip(const QString &key, const QString &value, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    QString value() const { return m_value; }
    // The key's box in this widget's coordinates.
    QRectF keyBox() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
    QString m_value;
};

// The level-timing chips in their order, wrapping onto further lines, 8 px apart both ways.
class ScLevelDots : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 8;

    explicit ScLevelDots(const QList<QPair<QString, QString>> &entries, QWidget *parent = nullptr);

    QList<ScLevelChip *> chips() const { return m_chips; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QList<ScLevelChip *> m_chips;
};

} // namespace kestrevan
