#include "core/network/client_identity.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>

#include <sys/utsname.h>

#include <mutex>

namespace kestrevan {

namespace {

std::mutex g_identityMutex;
std::optional<ClientIdentity> g_current;

// A value sanitised, then without "(", ")", ";", "/" and white space, for the User-Agent.
std::optional<QString> userAgentToken(const std::optional<QString> &value)
{
    const auto sanitized = ClientIdentity::sanitize(value);
    if (!sanitized)
        return std::nullopt;
    QString token;
    for (const QChar c : *sanitized) {
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(';') ||
            c == QLatin1Char('/') || c.isSpace())
            continue;
        token.append(c);
    }
    return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
}

// A provider's answer, or nothing when it throws, fails or is cancelled.
template <typename T>
QFuture<std::optional<T>> ask(const std::function<QFuture<std::optional<T>>()> &provider)
{
    try {
        if (provider) {
            return provider().onFailed([] { return std::optional<T>(); }).onCanceled([] {
                return std::optional<T>();
            });
        }
    } catch (...) {
    }
    return QtFuture::makeReadyFuture(std::optional<T>());
}

void replaceCurrent(const ClientIdentity &identity)
{
    std::lock_guard lock(g_identityMutex);
    g_current = identity;
}

} // namespace

ClientIdentity::ClientIdentity(std::optional<QString> appVersion, std::optional<int> patchNumber, QString os,
                               std::optional<QString> osVersion, std::optional<QString> arch)
    : m_appVersion(std::move(appVersion)), m_patchNumber(patchNumber), m_os(std::move(os)),
      m_osVersion(std::move(osVersion)), m_arch(std::move(arch))
{
}

ClientIdentity ClientIdentity::current()
{
    {
        std::lock_guard lock(g_identityMutex);
        if (g_current)
            return *g_current;
    }
    const ClientIdentity detected = detect();
    std::lock_guard lock(g_identityMutex);
    if (!g_current)
        g_current = detected;
    return *g_current;
}

void ClientIdentity::setCurrentForTesting(const std::optional<ClientIdentity> &identity)
{
    std::lock_guard lock(g_identityMutex);
    g_current = identity;
}

ClientIdentity ClientIdentity::detect()
{
    QString os = QStringLiteral("unknown");
    try {
        // The kernel's name: "linux" on every Linux distribution.
        if (const auto name = sanitize(QSysInfo::kernelType().toLower()))
            os = *name;
    } catch (...) {
    }

    std::optional<QString> osVersion;
    try {
        struct utsname name {};
        if (::uname(&name) == 0) {
            const QString text =
                QStringLiteral("%1 %2 %3")
                    .arg(QString::fromLocal8Bit(name.sysname), QString::fromLocal8Bit(name.release),
                         QString::fromLocal8Bit(name.version));
            osVersion = parseOsVersion(os, text);
        }
    } catch (...) {
    }

    std::optional<QString> arch;
    try {
        arch = archFromAbi(currentAbiName());
    } catch (...) {
    }
    return ClientIdentity(std::nullopt, std::nullopt, os, osVersion, arch);
}

QFuture<void> ClientIdentity::initialize(AppVersionProvider appVersion, PatchNumberProvider patchNumber)
{
    QObject *context = QCoreApplication::instance();
    auto apply = [](const std::optional<QString> &version, const std::optional<int> &patch) {
        const ClientIdentity base = current();
        replaceCurrent(ClientIdentity(version ? version : base.appVersion(),
                                      patch ? patch : base.patchNumber(), base.os(), base.osVersion(),
                                      base.arch()));
    };
    if (!context) {
        // No event loop to hop back to: the providers' futures are awaited where they finish.
        return ask<QString>(appVersion)
            .then([patchNumber, apply](const std::optional<QString> &version) {
                return ask<int>(patchNumber).then([version, apply](const std::optional<int> &patch) {
                    apply(version, patch);
                });
            })
            .unwrap();
    }
    return ask<QString>(appVersion)
        .then(
            context,
            [patchNumber, apply, context](const std::optional<QString> &version) {
                return ask<int>(patchNumber).then(context, [version, apply](const std::optional<int> &patch) {
                    apply(version, patch);
                });
            })
        .unwrap();
}

ClientIdentity::Headers ClientIdentity::headers() const
{
    Headers out;
    out.append({QStringLiteral("User-Agent"), userAgent()});
    out.append({QStringLiteral("X-Kestrevan-Client"), QStringLiteral("desktop")});
    if (const auto v = sanitize(m_appVersion))
        out.append({QStringLiteral("X-Kestrevan-App-Version"), *v});
    if (m_patchNumber) {
        if (const auto v = sanitize(QString::number(*m_patchNumber)))
            out.append({QStringLiteral("X-Kestrevan-Patch"), *v});
    }
    if (const auto v = sanitize(m_os))
        out.append({QStringLiteral("X-Kestrevan-Os"), *v});
    if (const auto v = sanitize(m_osVersion))
        out.append({QStringLiteral("X-Kestrevan-Os-Version"), *v});
    if (const auto v = sanitize(m_arch))
        out.append({QStringLiteral("X-Kestrevan-Arch"), *v});
    return out;
}

QString ClientIdentity::userAgent() const
{
    const auto versionToken = userAgentToken(m_appVersion);
    const QString product =
        versionToken ? QStringLiteral("Kestrevan/") + *versionToken : QStringLiteral("Kestrevan");

    QString osName;
    if (m_os == QLatin1String("macos"))
        osName = QStringLiteral("macOS");
    else if (m_os == QLatin1String("windows"))
        osName = QStringLiteral("Windows");
    else if (m_os == QLatin1String("linux"))
        osName = QStringLiteral("Linux");
    else
        osName = userAgentToken(m_os).value_or(QStringLiteral("unknown"));

    QString platform = osName;
    if (const auto version = userAgentToken(m_osVersion))
        platform += QLatin1Char(' ') + *version;

    QStringList comment;
    if (!platform.isEmpty())
        comment.append(platform);
    if (const auto arch = userAgentToken(m_arch))
        comment.append(*arch);

    QString agent = product;
    if (!comment.isEmpty())
        agent += QStringLiteral(" (") + comment.join(QStringLiteral("; ")) + QLatin1Char(')');
    if (m_patchNumber)
        agent += QStringLiteral(" patch/") + QString::number(*m_patchNumber);
    return agent.left(kMaxUserAgentLength);
}

std::optional<QString> ClientIdentity::sanitize(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString out;
    out.reserve(text->size());
    for (const QChar c : *text) {
        const char16_t unit = c.unicode();
        if (unit < 32 || unit == 127)
            out.append(QLatin1Char(' '));
        else if (unit < 127)
            out.append(c);
    }
    out = out.simplified();
    if (out.size() > kMaxValueLength) {
        out.truncate(kMaxValueLength);
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
    }
    return out.isEmpty() ? std::nullopt : std::optional<QString>(out);
}

std::optional<QString> ClientIdentity::parseOsVersion(const QString &os, const QString &versionText)
{
    if (os == QLatin1String("windows")) {
        static const QRegularExpression windows(QStringLiteral(R"((\d+\.\d+)\s*\(Build (\d+)\))"));
        const auto match = windows.match(versionText);
        if (match.hasMatch())
            return match.captured(1) + QLatin1Char('.') + match.captured(2);
    }
    if (os == QLatin1String("macos")) {
        static const QRegularExpression mac(QStringLiteral(R"(Version (\d+(?:\.\d+)*))"));
        const auto match = mac.match(versionText);
        if (match.hasMatch())
            return match.captured(1);
    }
    static const QRegularExpression any(QStringLiteral(R"(\d+\.\d+(?:\.\d+)?)"));
    const auto match = any.match(versionText);
    if (match.hasMatch())
        return match.captured(0);
    return std::nullopt;
}

QString ClientIdentity::archFromAbi(const QString &abi)
{
    const qsizetype underscore = abi.lastIndexOf(QLatin1Char('_'));
    const QString part = underscore >= 0 ? abi.mid(underscore + 1) : abi;
    return sanitize(part).value_or(QStringLiteral("unknown"));
}

QString ClientIdentity::currentAbiName()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    QString arch;
    if (cpu == QLatin1String("x86_64"))
        arch = QStringLiteral("x64");
    else if (cpu == QLatin1String("i386"))
        arch = QStringLiteral("ia32");
    else
        arch = QString(cpu).remove(QLatin1Char('_'));
    return QSysInfo::kernelType().toLower() + QLatin1Char('_') + arch;
}

} // namespace kestrevan
