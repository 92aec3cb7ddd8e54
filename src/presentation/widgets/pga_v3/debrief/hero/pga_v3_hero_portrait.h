#pragma once

#include <QWidget>

namespace kestrevan {

class HeroPortrait;

// A hero's picture in a framed square, or the hero's initials on a dark gradient when there is no
// picture or it does not load.
class PgaV3HeroPortrait : public QWidget {
    Q_OBJECT

public:
    static constexpr double kCorner = 2;

    PgaV3HeroPortrait(const QString &heroName, qint64 heroId, double size, QWidget *parent = nullptr);

    // The picture's path for a hero id: none for an id of 0 or less, an unknown id or a broken
    // table entry.
    static std::optional<QString> pathFor(qint64 heroId);
    // The initials' font size at `size`: 0.39 × size, kept within 12 and 28.
    static double initialsSize(double size);

    bool showsInitials() const { return m_picture == nullptr; }
    QString initials() const { return m_initials; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_initials;
    double m_size;
    HeroPortrait *m_picture = nullptr;
};

} // namespace kestrevan
