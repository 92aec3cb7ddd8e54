#pragma once

#include "presentation/widgets/custom/pressable_tap.h"

#include <QWidget>

#include <functional>

namespace kestrevan {

// The explorer's box: the panel fill, a 1 px border and corners of radius 2, its contents clipped.
class RiExplorerFrame : public QWidget {
    Q_OBJECT

public:
    explicit RiExplorerFrame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// The explorer's 28 × 28 close button: a cut box with a 16 px close icon, lit while hovered or
// pressed.
class RiCloseButton : public PressableTap {
    Q_OBJECT

public:
    static constexpr double kSize = 28;
    static constexpr double kIcon = 16;
    static inline const QString kIconPath = QStringLiteral(":/assets/icons/close-icon.svg");

    explicit RiCloseButton(std::function<void()> onClose, QWidget *parent = nullptr);

    static QRgb borderColor(WidgetStates states);
    static QRgb iconColor(WidgetStates states);
};

// Shown instead of the pickers and results when the rank names no bracket.
class RiUnrankedNotice : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaxWidth = 430;
    static inline const QString kTitle = QStringLiteral("Rank not recognized");
    static inline const QString kBody = QStringLiteral(
        "Benchmarks are the median of a single rank bracket. Your profile reports a rank this version doesn't "
        "recognize, so there is no bracket to compare against.");
    static inline const QString kHint = QStringLiteral(
        "This usually resolves on the next profile refresh. Your mini goals continue to track in the meantime.");

    explicit RiUnrankedNotice(QWidget *parent = nullptr);
};

} // namespace kestrevan
