#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace kestrevan {

// The process-wide UI zoom: the user's choice (none: the default) and where it is kept. The zoom
// layer applies the value to the views; start-up loads the stored choice before the window shows.
class UiScaleController : public QObject {
    Q_OBJECT
public:
    // Keeps a choice (none deletes it); failures are the hook's own and are ignored here.
    using PersistenceHook = std::function<void(std::optional<double> value)>;

    static constexpr double kDefaultZoom = 1.0;

    static UiScaleController &instance();

    void setPersistenceHook(PersistenceHook hook) { m_persist = std::move(hook); }
    // Applies a stored choice without writing it back; an absent, non-finite or non-positive
    // value means the default.
    void load(std::optional<double> stored);
    // The user picks a zoom; it is applied and kept.
    void choose(std::optional<double> value);

    std::optional<double> userChoice() const { return m_userChoice; }
    double defaultZoom() const { return kDefaultZoom; }
    double value() const { return m_userChoice.value_or(kDefaultZoom); }

signals:
    void changed();

private:
    static std::optional<double> valid(std::optional<double> value);

    PersistenceHook m_persist;
    std::optional<double> m_userChoice;
};

} // namespace kestrevan
