#pragma once

#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>

namespace kestrevan {

class ClipboardCopyFeedback;
struct PGADetailsModel;

// One match fact: its label over its value. A chip with a copy text copies it on a tap and reads
// "COPIED" in green until 1400 ms after the last copy.
class DebriefMetaChip final : public PressableWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCopiedFor{1400};
    static constexpr double kPadX = 12;
    static constexpr double kPadY = 10;
    static constexpr double kGap = 4;
    static constexpr double kIconSize = 14;
    static inline const QString kCopied = QStringLiteral("COPIED");

    DebriefMetaChip(const QString &label, const QString &value, const std::optional<QString> &copyText = std::nullopt,
                    bool numeric = false, QWidget *parent = nullptr);
    ~DebriefMetaChip() override;

    QString label() const { return m_label; }
    // The label as shown: "COPIED" while copied.
    QString shownLabel() const { return isCopied() ? kCopied : m_label; }
    QString value() const { return m_value; }
    bool isCopyable() const { return m_copyText.has_value(); }
    bool isCopied() const;
    QRgb labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;

private:
    void paintIcon(QPainter &painter, const QRectF &box) const;

    QString m_label;
    QString m_value;
    std::optional<QString> m_copyText;
    bool m_numeric;
    ClipboardCopyFeedback *m_feedback = nullptr;
};

// The match facts in one row of equal chips: the match id (copyable), when it was played, and
// the game mode; each only when known. Takes no room without a chip.
class DebriefMatchMetaStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kChipGap = 10;

    explicit DebriefMatchMetaStrip(const PGADetailsModel &details, QWidget *parent = nullptr);

    // "RANKED, ALL PICK" from the lobby type and game mode; empty when both are.
    static QString gameModeText(const QString &lobbyType, const QString &gameMode);

    QList<DebriefMetaChip *> chips() const { return m_chips; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<DebriefMetaChip *> m_chips;
};

} // namespace kestrevan
