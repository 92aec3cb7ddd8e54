#pragma once

#include "presentation/widgets/motion/animation_value.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

// A small loader without animation frames: the accent product mark (with glow) fading in once
// over 400 ms, and the optional label 12 px under it on one centred line. For accessibility the
// loader is labelled with `label`, or "Loading" when there is none.
class MarkLoader : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDefaultSize = 40;
    static constexpr std::chrono::milliseconds kFade{400};
    static constexpr double kLabelGap = 12;

    explicit MarkLoader(std::optional<QString> label = std::nullopt, double size = kDefaultSize,
                        QWidget *parent = nullptr);
    ~MarkLoader() override;

    std::optional<QString> label() const { return m_label; }
    // The mark's opacity now.
    double markOpacity() const { return m_fade.value(); }
    bool hasLabelLine() const { return m_label && !m_label->isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF markBox() const;

    std::optional<QString> m_label;
    double m_size;
    AnimationValue m_fade;
    bool m_faded = false;
};

} // namespace kestrevan
