#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace kestrevan {

// The process-wide UI zoom: always one of the zoom steps, the user's choice when there is one,
// else the default. Every choice is handed to the persistence hook; the zoom layer applies the
// value to the views. Start-up sets the hook and loads the stored choice before the window shows.
class UiScaleController : public QObject {
    Q_OBJECT
public:
    // Keeps a choice; none deletes the kept one. It may throw: the zoom changes for this run anyway.
    using PersistenceHook = std::function<void(std::optional<double> value)>;

    static constexpr double kDefaultZoom = 1.0;

    explicit UiScaleController(QObject *parent = nullptr) : QObject(parent) {}

    static UiScaleController &instance();

    void setPersistenceHook(PersistenceHook hook) { m_persist = std::move(hook); }
    // Applies a stored choice without writing it back; an absent, non-finite or non-positive
    // value means the default, a value between steps takes the nearest step.
    void load(std::optional<double> stored);
    // The user picks a zoom: snapped, applied and kept, also when it is the current one.
    void choose(double value);
    // One step up or down from the current value, chosen (and kept) like `choose`.
    void increase();
    void decrease();
    // Back to the default; the kept choice is deleted.
    void reset();

    double value() const { return m_value; }
    double defaultZoom() const { return kDefaultZoom; }
    std::optional<double> userChoice() const { return m_userChoice; }

signals:
    // Only when the value changes.
    void valueChanged(double value);

private:
    void setValue(double value);
    void persist(std::optional<double> value);

    PersistenceHook m_persist;
    double m_value = kDefaultZoom;
    std::optional<double> m_userChoice;
};

} // namespace kestrevan
