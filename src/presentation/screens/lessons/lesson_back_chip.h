#pragma once

#include "core/theme/cut_shape_border.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <functional>

namespace kestrevan {

// "BACK TO PGA": an arrow and the label in a small cut-corner chip over the lesson page.
class LessonBackChip final : public PressableWidget {
    Q_OBJECT

public:
    static inline const QString kLabel = QStringLiteral("BACK TO PGA");
    static inline const QString kIcon = QStringLiteral(":/assets/icons/arrow-back.svg");

    explicit LessonBackChip(std::function<void()> onTap, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    std::function<void()> m_onTap;
    CutPathCache m_paths;
};

} // namespace kestrevan
