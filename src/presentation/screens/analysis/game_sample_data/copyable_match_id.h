#pragma once

#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/animation_value.h"

#include <chrono>

namespace kestrevan {

class Timer;

// The match id under a history row's hero name: a click copies it to the clipboard as plain
// text, and for 1400 ms after the last copy the id and its icon turn green with a check. The
// click stays here: it does not also open the row's match.
class CopyableMatchId final : public PressableWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCopiedFor{1400};
    static constexpr std::chrono::milliseconds kHoverDuration{200};
    static inline const QString kCopyIcon = QStringLiteral(":/assets/icons/copy.svg");
    static inline const QString kCheckIcon = QStringLiteral(":/assets/icons/check.svg");
    // Logical pixels at zoom 1.
    static constexpr double kIconSize = 12;
    static constexpr double kInsetX = 4;
    static constexpr double kInsetY = 2;
    static constexpr double kRadius = 2;
    // Scaled width units between the id and the icon.
    static constexpr double kIconGap = 4;

    explicit CopyableMatchId(const QString &matchId, QWidget *parent = nullptr);
    ~CopyableMatchId() override;

    QString matchId() const { return m_matchId; }
    bool isCopied() const { return m_copied; }
    QRgb color() const;
    QString iconPath() const { return m_copied ? kCheckIcon : kCopyIcon; }
    // The id as drawn at the current width: cut with an ellipsis when it does not fit.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override { handleCopy(); }
    void statesChanged(WidgetStates states) override;

private:
    void handleCopy();
    double textRoom(double width) const;

    QString m_matchId;
    bool m_copied = false;
    Timer *m_reset = nullptr;
    AnimationValue m_hover;
};

} // namespace kestrevan
