#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrevan {

// What a code-push check answered.
enum class CodePushStatus { upToDate, outdated, restartRequired, unavailable };

// A patch number could not be read.
class CodePushReadError : public std::runtime_error {
public:
    explicit CodePushReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A patch could not be downloaded or staged.
class CodePushUpdateError : public std::runtime_error {
public:
    CodePushUpdateError(const QString &message, const QString &reason)
        : std::runtime_error(message.toStdString()), m_reason(reason)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// The code-push service's update client. The patch reads are local and answer at once; the check
// and the update go to the service and answer through their callbacks on the event loop.
class CodePushClient {
public:
    using StatusDone = std::function<void(CodePushStatus status, const std::exception_ptr &error)>;
    using UpdateDone = std::function<void(const std::exception_ptr &error)>;

    virtual ~CodePushClient() = default;

    // False in builds without code-push.
    virtual bool isAvailable() const = 0;
    // The patch the running code came from; none for the shipped code. Throws CodePushReadError.
    virtual std::optional<int> readCurrentPatch() const = 0;
    // The downloaded patch that the next start will run, or none. Throws CodePushReadError.
    virtual std::optional<int> readNextPatch() const = 0;
    // Whether `track` holds a newer patch.
    virtual void checkForUpdate(const QString &track, StatusDone done) = 0;
    // Downloads and stages the newest patch of `track`; fails with CodePushUpdateError.
    virtual void update(const QString &track, UpdateDone done) = 0;
};

// The client of a build without code-push (the only one on this platform): not available, no
// patch, and every operation a no-op.
class UnavailableCodePushClient final : public CodePushClient {
public:
    bool isAvailable() const override { return false; }
    std::optional<int> readCurrentPatch() const override { return std::nullopt; }
    std::optional<int> readNextPatch() const override { return std::nullopt; }
    void checkForUpdate(const QString &track, StatusDone done) override;
    void update(const QString &track, UpdateDone done) override;
};

} // namespace kestrevan
