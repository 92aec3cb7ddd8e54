#pragma once

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

// Which installation sends a request: application version, code-push patch, operating system,
// OS version and processor architecture. An immutable value; the process-wide one is replaced
// whole, never changed in place.
class ClientIdentity {
public:
    using Headers = QList<QPair<QString, QString>>; // in sending order
    using AppVersionProvider = std::function<QFuture<std::optional<QString>>()>;
    using PatchNumberProvider = std::function<QFuture<std::optional<int>>()>;

    static constexpr qsizetype kMaxValueLength = 64;
    static constexpr qsizetype kMaxUserAgentLength = 256;

    ClientIdentity(std::optional<QString> appVersion, std::optional<int> patchNumber, QString os,
                   std::optional<QString> osVersion, std::optional<QString> arch);

    const std::optional<QString> &appVersion() const { return m_appVersion; }
    const std::optional<int> &patchNumber() const { return m_patchNumber; }
    const QString &os() const { return m_os; } // "linux", or "unknown"
    const std::optional<QString> &osVersion() const { return m_osVersion; }
    const std::optional<QString> &arch() const { return m_arch; } // "x64", "arm64", ...

    // The process-wide identity; detected on first use.
    static ClientIdentity current();
    // From the platform, without version and patch.
    static ClientIdentity detect();
    // Asks each provider in turn (a provider that fails counts as giving nothing), then replaces
    // the process-wide identity, keeping earlier values where a provider gave nothing. The future
    // finishes once the identity is replaced; providers are awaited on the UI thread.
    static QFuture<void> initialize(AppVersionProvider appVersion, PatchNumberProvider patchNumber);
    // Test hook: replaces the process-wide identity; nullopt forgets it (the next read detects).
    static void setCurrentForTesting(const std::optional<ClientIdentity> &identity);

    // "User-Agent", "X-Kestrevan-Client", then the version, patch, OS, OS version and
    // architecture headers of the values that are present.
    Headers headers() const;
    // "Kestrevan/1.4.2 (Linux 6.1.0; x64) patch/3".
    QString userAgent() const;

    // Control characters become spaces, characters beyond ASCII are dropped, white space runs
    // become one space, the ends are trimmed, at most 64 characters stay; empty gives nothing.
    static std::optional<QString> sanitize(const std::optional<QString> &text);
    // "14.5" from "Version 14.5 (Build 23F79)" on macOS, "10.0.19045" from "10.0 (Build 19045)"
    // on Windows, otherwise the first "major.minor[.patch]" in the text.
    static std::optional<QString> parseOsVersion(const QString &os, const QString &versionText);
    // The part after the last "_" of an ABI name such as "linux_x64", sanitised; "unknown" when
    // nothing is left.
    static QString archFromAbi(const QString &abi);
    // The running ABI's name in that form: "linux_x64", "linux_arm64", ...
    static QString currentAbiName();

    friend bool operator==(const ClientIdentity &, const ClientIdentity &) = default;

private:
    std::optional<QString> m_appVersion;
    std::optional<int> m_patchNumber;
    QString m_os;
    std::optional<QString> m_osVersion;
    std::optional<QString> m_arch;
};

} // namespace kestrevan
