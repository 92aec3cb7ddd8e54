#pragma once

#include "core/theme/settings_styles.h"
#include "core/theme/text_style.h"
#include "core/theme/widget_states.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace kestrevan {

class AccentCaret;
class Shake;
class StyledText;

struct SettingsFieldOptions {
    // Shown above the field, in capitals as passed.
    QString label{};
    // The initial text.
    QString text{};
    std::optional<QString> hint{};
    // The line under the field when there is no error.
    std::optional<QString> helper{};
    // Non-empty: the field is in error and this line replaces the helper.
    std::optional<QString> error{};
    std::function<void(const QString &text)> onChanged{};
    bool enabled = true;
    // 1 for a single-line field.
    int maxLines = 1;
    // An input limit; no counter is shown.
    std::optional<int> maxLength{};
    // None: plain text for one line, multi-line text otherwise.
    std::optional<Qt::InputMethodHints> keyboardType{};
    bool autofocus = false;
    // The monospaced code style for the input text.
    bool mono = false;
};

// A labelled text field of the settings screens: the label in the eyebrow style (in the error
// colour while in error, both from the theme's `SettingsFieldStyle`), the field in the theme's
// input look (`InputStyle`: border, fill, text, caret and selection), and under it the error or the
// helper line. The field shakes once for every new error message, not while the same error stays.
class SettingsField : public QWidget {
    Q_OBJECT

public:
    static constexpr int kGap = 6;

    explicit SettingsField(SettingsFieldOptions options, QWidget *parent = nullptr);
    ~SettingsField() override;

    // A new configuration. The text stays as the user left it; a new non-empty error that
    // differs from the previous one shakes the field.
    void setOptions(SettingsFieldOptions options);
    const SettingsFieldOptions &options() const { return m_options; }
    // The error alone, keeping everything else.
    void setError(std::optional<QString> error);

    bool isInError() const;
    int shakeCount() const { return m_shakeCount; }
    QString text() const;
    void setText(const QString &text);
    // The keyboard the field asks for.
    Qt::InputMethodHints keyboardType() const;

    // The editor: a QLineEdit for one line, a QPlainTextEdit otherwise.
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_text; }
    StyledText *labelText() const { return m_label; }
    // The error or helper line; none when neither is shown.
    StyledText *messageText() const;
    Shake *shake() const { return m_shake; }
    // The editor's text cursor, drawn in the input style's cursor colour.
    AccentCaret *caret() const { return m_caret; }
    const SettingsFieldStyle &style() const { return m_style; }
    // The interaction states the input is drawn with.
    WidgetStates inputStates() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    class InputFrame;

    void applyLook();
    void applyEditorOptions();

    SettingsFieldStyle m_style;
    SettingsFieldOptions m_options;
    int m_shakeCount = 0;
    StyledText *m_label;
    InputFrame *m_frame;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_text = nullptr;
    AccentCaret *m_caret = nullptr;
    Shake *m_shake;
    StyledText *m_error;
    StyledText *m_helper;
    bool m_focusedOnce = false;
};

} // namespace kestrevan
