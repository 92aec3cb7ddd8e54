#pragma once

#include "core/theme/settings_styles.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

namespace kestrevan {

class Timer;

// A transient one-line message: `show` puts a text up for 2 seconds (in the theme's
// `ResultLineStyle`: its error colour for an error); a second `show` within that time replaces the
// text and starts the 2 seconds again.
class ResultLineController final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kShowFor{2000};

    explicit ResultLineController(QObject *parent = nullptr);
    ~ResultLineController() override;

    void show(const QString &text, bool error = false);
    // Cancels the pending clear; nothing is announced afterwards.
    void dispose();

    std::optional<QString> text() const { return m_text; }
    QRgb color() const { return m_color; }
    const ResultLineStyle &style() const { return m_style; }
    bool isClearPending() const;
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();

private:
    void cancelClear();

    ResultLineStyle m_style;
    std::optional<QString> m_text;
    QRgb m_color;
    QPointer<Timer> m_clear;
    bool m_disposed = false;
};

// Shows the controller's line, cross-fading on every change: the new line fades in and slides up
// from half its height below (180 ms, entrance curve), the old one fades and slides back down
// (120 ms, standard-accelerate). The text is the line's identity, so showing the same text again
// only updates its colour.
class ResultLine : public CrossFadeSwitcher {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kIncoming{180};
    static constexpr std::chrono::milliseconds kOutgoing{120};
    static constexpr int kTopPadding = 6;

    explicit ResultLine(ResultLineController *controller, QWidget *parent = nullptr);

    static SwitchTransition transition(bool reduced);

    ResultLineController *controller() const { return m_controller; }

private:
    void rebuild();

    QPointer<ResultLineController> m_controller;
};

} // namespace kestrevan
