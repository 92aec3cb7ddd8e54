#pragma once

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class DisplayText;
class PgaV3ColorBlock;
class PgaV3Label;

// The kit's panel surface with a 16 px inset around one child, which it takes over.
class PgaV3Card : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInset = 16;

    explicit PgaV3Card(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_child;
};

enum class PgaVerdictKind { good, fix };

// One insight of a match phase: a coloured edge, an optional eyebrow line, the text.
class PgaVerdictRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double kEdgeWidth = 2;
    static constexpr double kEdgeGap = 12;
    static constexpr double kEyebrowGap = 4;
    static inline const QString kEdgeName = QStringLiteral("pga-verdict-edge");
    // Between eyebrow and meta when both are shown.
    static inline const QString kSeparator = QStringLiteral("   ");

    PgaVerdictRow(PgaVerdictKind kind, const QString &text, const QString &eyebrow = {}, const QString &meta = {},
                  QWidget *parent = nullptr);

    PgaVerdictKind kind() const { return m_kind; }
    bool hasEyebrow() const { return !m_eyebrow.isEmpty() || !m_meta.isEmpty(); }
    // The eyebrow line as shown, separator included; empty without one.
    QString eyebrowText() const;
    // Where the text starts below the row's top.
    double textTop() const;
    DisplayText *textWidget() const { return m_text; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int columnWidth(int width) const;

    PgaVerdictKind m_kind;
    QString m_eyebrow;
    QString m_meta;
    PgaV3ColorBlock *m_edge;
    DisplayText *m_text;
};

// A titled note on the panel surface: the title as a kit label, 6 px, the body text.
class PgaV3InfoBox : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 12;
    static constexpr double kGap = 6;

    PgaV3InfoBox(const QString &title, const QString &body, QWidget *parent = nullptr);

    PgaV3Label *titleWidget() const { return m_title; }
    DisplayText *bodyWidget() const { return m_body; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PgaV3Label *m_title;
    DisplayText *m_body;
};

} // namespace kestrevan
