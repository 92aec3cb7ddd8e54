#pragma once

#include "core/theme/text_style.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

// The stat cards of the role phase views: kills / deaths / assists, teamfight presence,
// survival, and damage and healing. Stateless cards of plain numbers; lengths at zoom 1.
namespace kestrevan {

// One line of a card's body, as drawn.
struct PhaseCardText {
    QString text;
    QRgb color = 0;
    double opacity = 1;
};

// The base of the cards: the panel, the caption and 8 or 10 px below it the body.
class PhaseStatCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 12;

    QString title() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    PhaseStatCard(const QString &title, double bodyGap, QWidget *parent);

    // The body's natural size, and its drawing in `box`.
    virtual QSizeF bodySize() const = 0;
    virtual void paintBody(QPainter &painter, const QRectF &box) const = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    double m_bodyGap;
};

// Kills / deaths / assists: three counts in their colours, captioned, "/" between.
class PhaseKdaCard : public PhaseStatCard {
    Q_OBJECT

public:
    static constexpr double kCaptionGap = 4;
    static constexpr double kSlashSpace = 12;

    PhaseKdaCard(const QString &title, qint64 kills, qint64 deaths, qint64 assists, QWidget *parent = nullptr);

    // Kills, deaths and assists, as drawn.
    QList<PhaseCardText> counts() const;

protected:
    QSizeF bodySize() const override;
    void paintBody(QPainter &painter, const QRectF &box) const override;

private:
    qint64 m_kills;
    qint64 m_deaths;
    qint64 m_assists;
};

// A percentage of fights: the rounded figure and "%", a blue bar of the clamped share, the caption.
class PhaseTfCard : public PhaseStatCard {
    Q_OBJECT

public:
    static constexpr double kLineGap = 8;
    static constexpr double kBarHeight = 6;

    PhaseTfCard(const QString &title, std::optional<double> percent, const QString &caption,
                QWidget *parent = nullptr);

    // "—" when absent, else the percent rounded half away from zero, unclamped; "%" follows.
    QString figureText() const;
    // clamp(percent, 0, 100) / 100, an absent percent as 0.
    double barFraction() const;
    QString caption() const { return m_caption.toUpper(); }

protected:
    QSizeF bodySize() const override;
    void paintBody(QPainter &painter, const QRectF &box) const override;

private:
    std::optional<double> m_percent;
    QString m_caption;
};

// The late survival card: the deaths, and the assists on them or the flawless line.
class PhaseSurvivalCard : public PhaseStatCard {
    Q_OBJECT

public:
    static constexpr double kLineGap = 8;

    PhaseSurvivalCard(qint64 deaths, qint64 assists, QWidget *parent = nullptr);

    QString figureText() const { return QString::number(m_deaths); }
    // "<assists> assists on <deaths> deaths", or the green flawless line with no deaths.
    PhaseCardText line() const;

protected:
    QSizeF bodySize() const override;
    void paintBody(QPainter &painter, const QRectF &box) const override;

private:
    qint64 m_deaths;
    qint64 m_assists;
};

// Healing and damage in two equal boxes 20 px apart; no healing dims its box's contents.
class PhaseDmgHealCard : public PhaseStatCard {
    Q_OBJECT

public:
    static constexpr double kBoxGap = 20;
    static constexpr double kBoxPadding = 10;
    static constexpr double kCaptionGap = 4;

    PhaseDmgHealCard(const QString &title, qint64 damage, qint64 healing, const QString &damageLabel,
                     const QString &healingLabel, QWidget *parent = nullptr);

    // The healing box's figure and caption, then the damage box's.
    PhaseCardText healingFigure() const;
    PhaseCardText damageFigure() const;
    QString healingLabel() const { return m_healingLabel.toUpper(); }
    QString damageLabel() const { return m_damageLabel.toUpper(); }

protected:
    QSizeF bodySize() const override;
    void paintBody(QPainter &painter, const QRectF &box) const override;

private:
    qint64 m_damage;
    qint64 m_healing;
    QString m_damageLabel;
    QString m_healingLabel;
};

} // namespace kestrevan
