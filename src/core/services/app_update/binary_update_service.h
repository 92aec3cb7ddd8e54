#pragma once

#include <QObject>

#include <exception>
#include <functional>

namespace kestrevan {

// The full-application updater. The application self-update replaces this with the manifest,
// download and swap; this one holds no offer.
class BinaryUpdateService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;

    void initialize(Done done);
    bool isInitialized() const { return m_initialized; }

signals:
    void changed();

private:
    bool m_initialized = false;
};

} // namespace kestrevan
