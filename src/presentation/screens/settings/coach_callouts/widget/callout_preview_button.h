#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kestrevan {

class CustomButton;

// Asks the running coach to speak a text once; answers true when the coach played it.
using CalloutPreviewCall = std::function<void(const QString &text, std::function<void(bool played)> done)>;

// Lets the user hear how a callout sounds. Enabled while the trimmed text is not empty and no
// preview is playing. The full form is a small text button ("Preview voice", "Playing…" while
// playing); the compact form an icon button with a tooltip. A preview the coach did not play
// shows a 4 s snack bar; one still running when the button goes away completes without it.
class CalloutPreviewButton : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDefaultIconSize = 18;
    static constexpr double kIconGap = 6;
    static constexpr double kCompactSide = 32;
    static constexpr std::chrono::milliseconds kSnackBarDuration{4000};
    static inline const QString kLabel = QStringLiteral("Preview voice");
    static inline const QString kPlayingLabel = QStringLiteral("Playing\u2026");
    static inline const QString kTooltip = QStringLiteral("Hear this callout");
    static inline const QString kFailure = QStringLiteral(
        "Voice preview needs the coach running. Open the app with Dota or check your voice settings.");

    CalloutPreviewButton(QString text, CalloutPreviewCall preview, bool compact = false,
                         double iconSize = kDefaultIconSize, QWidget *parent = nullptr);

    // The text follows the editor's field.
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    bool isPlaying() const { return m_playing; }
    bool isCompact() const { return m_compact; }
    bool canPreview() const;
    CustomButton *button() const { return m_button; }
    // The label the full form shows now.
    QString label() const { return m_playing ? kPlayingLabel : kLabel; }
    QRgb iconColor() const;

    // The press: does nothing without a text or while playing.
    void press();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPlaying(bool playing);
    void rebuild();

    QString m_text;
    CalloutPreviewCall m_preview;
    bool m_compact;
    double m_iconSize;
    bool m_playing = false;
    QPointer<CustomButton> m_button;
};

} // namespace kestrevan
