#pragma once

#include "core/theme/settings_row_styles.h"
#include "presentation/widgets/custom/pressable_widget.h"

namespace kestrevan {

class StyledText;

// What a voice's preview area shows.
enum class VoicePreviewState { idle, pending, failed };

// The 64 × 24 preview area at the right end of a voice option: "Loading…" while its preview is
// pending, an error icon after a failed one, else a play icon (filled for the selected voice).
class VoicePreviewButton : public PressableWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 24;
    static constexpr int kIconSize = 20;

    explicit VoicePreviewButton(QWidget *parent = nullptr);

    void show(VoicePreviewState state, bool selected);
    VoicePreviewState state() const { return m_state; }
    // The icon drawn now; empty while loading.
    QString iconPath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;

private:
    VoiceRowsStyle m_style;
    VoicePreviewState m_state = VoicePreviewState::idle;
    bool m_selected = false;
};

// One voice in the open list: its name (brighter and on a tinted fill when selected) and its
// preview area. A tap or Enter picks the voice; the preview area only previews it.
class VoiceOption : public PressableWidget {
    Q_OBJECT

public:
    static constexpr int kPaddingHorizontal = 12;
    static constexpr int kPaddingVertical = 8;

    VoiceOption(const QString &name, int index, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    StyledText *nameText() const { return m_name; }
    VoicePreviewButton *preview() const { return m_preview; }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;

private:
    VoiceRowsStyle m_style;
    bool m_selected = false;
    StyledText *m_name;
    VoicePreviewButton *m_preview;
};

} // namespace kestrevan
