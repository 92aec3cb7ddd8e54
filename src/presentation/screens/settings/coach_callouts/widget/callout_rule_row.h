#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

// A rule's row: 14 of space above and below, a 2-wide bar down the left edge (accent while the
// callout is active, muted while it is off) and the child indented 16.
class CalloutRuleRowFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kVerticalPadding = 14;
    static constexpr int kIndent = 16;
    static inline const QString kEdgeBarKey = QStringLiteral("callout-row-edge-bar");

    // Takes `child` over.
    CalloutRuleRowFrame(bool active, QWidget *child, QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    QRgb edgeColor() const;
    QWidget *edgeBar() const { return m_edge; }
    QWidget *child() const { return m_child; }

private:
    bool m_active;
    QWidget *m_edge;
    QPointer<QWidget> m_child;
};

// One line of a rule: its text between curly quotes in italics, then the suffix upright, both in
// the body style and cut with an ellipsis. Painted as plain runs, never as rich text.
class CalloutPhraseLine : public QWidget {
    Q_OBJECT

public:
    static inline const QString kKey = QStringLiteral("callout-row-phrase");

    CalloutPhraseLine(const QString &text, std::optional<QString> suffix = std::nullopt, QWidget *parent = nullptr);

    // The quoted text, as drawn in italics.
    QString quoted() const;
    // The upright run; empty when there is none.
    QString suffix() const { return m_suffix; }
    // The two runs as they fit `width`: the quoted one and the suffix, each possibly cut.
    std::pair<QString, QString> visibleRuns(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont italicFont() const;
    QFont uprightFont() const;

    QString m_text;
    QString m_suffix;
};

} // namespace kestrevan
