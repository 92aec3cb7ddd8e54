#pragma once

#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/display/display_text.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

// The smallest pieces of the analysis views. Each is built from its inputs alone and never
// changes afterwards; none reads a provider or takes input.

// A filled rounded box: the parts of bigger atoms that tests and callers find by name (a bar's
// fill, a verdict's edge).
class PgaV3ColorBlock : public QWidget {
    Q_OBJECT

public:
    PgaV3ColorBlock(const QString &name, QRgb color, double radius, QWidget *parent = nullptr);

    QRgb color() const { return m_color; }
    void setColor(QRgb color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
    double m_radius;
};

// The small heading of the kit: upper-cased, one line, cut with an ellipsis.
class PgaV3Label : public DisplayText {
    Q_OBJECT

public:
    explicit PgaV3Label(const QString &text, QWidget *parent = nullptr);
};

enum class PgaV3PillVariant { win, loss };

// Upper-cased text in a thin outline of its colour, as wide as the text.
class PgaV3Pill : public QWidget {
    Q_OBJECT

public:
    PgaV3Pill(const QString &text, PgaV3PillVariant variant, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QRgb color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    PgaV3PillVariant m_variant;
};

// A win or a loss as a small outlined tag: `label` as given, else "W" or "L".
class PgaV3ResultTag : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMinWidth = 22;

    explicit PgaV3ResultTag(bool won, const std::optional<QString> &label = std::nullopt, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QRgb color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_won;
    QString m_text;
};

// An already formatted change, coloured by its tone on a tinted fill.
class PgaV3DeltaBadge : public QWidget {
    Q_OBJECT

public:
    PgaV3DeltaBadge(const QString &text, PgaV3Tone tone, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    PgaV3Tone tone() const { return m_tone; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    PgaV3Tone m_tone;
};

// A vertical hairline as tall as its parent allows.
class PgaV3Divider : public QWidget {
    Q_OBJECT

public:
    explicit PgaV3Divider(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevan
