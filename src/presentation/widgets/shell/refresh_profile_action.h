#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace kestrevan {

class CustomButton;
class StyledText;
class Timer;

// What the owner hands the refresh action on every rebuild; the check, its cool-down and its
// failure belong to the profile's public-account check.
struct RefreshProfileActionOptions {
    std::function<void()> onRefresh{};
    // The help line when nothing else needs saying.
    QString hint{};
    // When the next manual refresh is allowed; none: now.
    std::optional<QDateTime> availableAt{};
    bool isChecking = false;
    bool hasFailed = false;
    // The filled button instead of the outlined one.
    bool isPrimary = false;
};

// The "Refresh profile" button with a help line under it. It counts down to `availableAt` on its
// own one-second ticker and enables itself when the cool-down ends, without the owner rebuilding it.
class RefreshProfileAction : public QWidget {
    Q_OBJECT

public:
    static constexpr double kButtonWidth = 172;
    static constexpr std::chrono::seconds kTick{1};

    explicit RefreshProfileAction(RefreshProfileActionOptions options, QWidget *parent = nullptr);
    ~RefreshProfileAction() override;

    // The owner's rebuild with new values; a running ticker keeps running.
    void setOptions(RefreshProfileActionOptions options);
    const RefreshProfileActionOptions &options() const { return m_options; }

    // "Refresh in " + whole seconds rounded up + "s".
    static QString countdownLabel(std::chrono::milliseconds remaining);
    // Until `availableAt` on the project clock's UTC time; never negative.
    std::chrono::milliseconds remaining() const;

    // For tests and the owner's layout.
    CustomButton *button() const { return m_button; }
    QString buttonText() const;
    bool isRefreshEnabled() const;
    // What assistive technology reads for the button.
    QString accessibilityLabel() const;
    QString helpText() const;
    // The running countdown ticker; null when none runs.
    const Timer *ticker() const;

private:
    void rebuild();
    void syncTicker();
    void onTick();

    RefreshProfileActionOptions m_options;
    QVBoxLayout *m_column;
    CustomButton *m_button = nullptr;
    StyledText *m_help;
    QPointer<Timer> m_ticker;
    // What the current button was built for; it is replaced only when one of these changes.
    QString m_builtText;
    bool m_builtEnabled = false;
    bool m_builtPrimary = false;
};

} // namespace kestrevan
