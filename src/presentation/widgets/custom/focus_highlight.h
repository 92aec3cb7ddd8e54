#pragma once

#include <QObject>

#include <optional>

namespace kestrevan {

// How focus is shown. After keyboard input a focused control shows its focus ring; after a
// pointer press it does not, so clicking a button does not leave a ring around it.
enum class FocusHighlightMode {
    Keyboard, // rings shown
    Pointer,  // rings hidden
};

// The process-wide focus-highlight mode, switched by the last kind of input: any key press makes
// it `Keyboard`, any mouse, touch or tablet press makes it `Pointer`. Before any input it counts
// as `Keyboard`.
class FocusHighlight final : public QObject {
    Q_OBJECT

public:
    // Watches the application's input from now on. The composition root makes the process's one.
    explicit FocusHighlight(QObject *parent = nullptr);

    // The installed one: every pressable reads it, deep inside views the root never sees.
    static FocusHighlight &instance();

    FocusHighlightMode mode() const { return m_mode.value_or(FocusHighlightMode::Keyboard); }
    bool showsRings() const { return mode() == FocusHighlightMode::Keyboard; }

    // Sets the mode as input would (tests, and views that move focus on their own).
    void setMode(FocusHighlightMode mode);
    // Test hook: back to "no input yet", without notifying.
    void resetForTesting() { m_mode.reset(); }

signals:
    void modeChanged(kestrevan::FocusHighlightMode mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<FocusHighlightMode> m_mode;
};

} // namespace kestrevan
