#pragma once

#include "core/theme/text_style.h"
#include "presentation/widgets/motion/entrance_focus_guard.h"
#include "presentation/widgets/motion/entrance_follower.h"

#include <QWidget>

#include <chrono>
#include <optional>

namespace kestrevan {

struct CountUpTextOptions {
    // Digits after the decimal point.
    int decimals = 2;
    // Merged over the ambient text style.
    std::optional<TextStyle> style{};
    std::chrono::milliseconds duration{600};
    QString prefix{};
    QString suffix{};
};

// A number that counts up from 0 to its value on the entrance curve when it first appears and
// again whenever its tab is entered. Its digits are tabular so they do not jitter, the final text
// is exact (not a product), and the accessible name is the final text throughout. Under reduced
// motion, or in the background, it shows the final number at once.
class CountUpText : public QWidget, protected EntranceFocusGuard {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{600};

    explicit CountUpText(double value, CountUpTextOptions options = {}, QWidget *parent = nullptr);
    ~CountUpText() override;

    // Prefix, the number with exactly `decimals` digits (halves away from zero), suffix.
    QString format(double number) const;
    static QString formatNumber(double number, int decimals);

    double value() const { return m_value; }
    const CountUpTextOptions &options() const { return m_options; }
    // The resolved style: ambient, the given style, tabular figures.
    const TextStyle &style() const { return m_style; }

    // The curved progress, 0..1.
    double progress() const;
    // What is shown now.
    QString text() const;
    std::optional<int> recordedGeneration() const { return m_follower.recordedGeneration(); }
    const AnimationValue &controller() const { return entranceController(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void entranceChanged() override;

private:
    void onFirstShown();
    void onGenerationChanged();

    double m_value;
    CountUpTextOptions m_options;
    TextStyle m_style;
    EntranceFollower m_follower;
};

} // namespace kestrevan
