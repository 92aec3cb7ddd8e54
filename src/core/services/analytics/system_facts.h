#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestrevan {

class ProcessRunner;

// The machine facts that analytics events carry. Every read is bounded: local files are read
// up to a fixed size, and the one child process runs under a time-out.
class SystemFacts {
public:
    using GpuDone = std::function<void(const QString &model)>;

    virtual ~SystemFacts() = default;

    virtual std::optional<int> cpuCores() const = 0;
    virtual std::optional<qint64> totalRamBytes() const = 0;
    virtual std::optional<qint64> residentMemoryBytes() const = 0;
    // The first display controller's model, or "unknown"; `done` is called once unless `context`
    // goes first.
    virtual void gpuModel(QObject *context, GpuDone done) const = 0;
};

// Linux: processor count from Qt, /proc/meminfo, /proc/self/statm, and `lspci` run by `runner`.
class LinuxSystemFacts final : public SystemFacts {
public:
    static constexpr std::chrono::milliseconds kLspciTimeout{std::chrono::seconds{5}};

    explicit LinuxSystemFacts(std::shared_ptr<ProcessRunner> runner) : m_runner(std::move(runner)) {}

    std::optional<int> cpuCores() const override;
    std::optional<qint64> totalRamBytes() const override;
    std::optional<qint64> residentMemoryBytes() const override;
    void gpuModel(QObject *context, GpuDone done) const override;

private:
    std::shared_ptr<ProcessRunner> m_runner;
};

// "MemTotal: <n> kB" of /proc/meminfo, in bytes; nothing when absent or not above 0.
std::optional<qint64> parseMemTotalBytes(const QByteArray &meminfo);
// The model of the first VGA, 3D or display controller that `lspci` lists, trimmed; nothing
// when there is none.
std::optional<QString> parseGpuModel(const QByteArray &lspciOutput);

} // namespace kestrevan
