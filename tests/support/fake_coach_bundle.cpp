#include "fake_coach_bundle.h"

#include "fake_coach/fake_coach_files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace kestrevan::test {

namespace {

std::optional<QJsonObject> readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

FakeCoachBundle::FakeCoachBundle(const QByteArray &version, const QString &base)
{
    if (base.isEmpty()) {
        m_ownBase.emplace();
        m_base = m_ownBase->path();
    } else {
        m_base = base;
    }
    m_runtimeDir = QDir(m_base).filePath(QStringLiteral("coach_runtime"));
    QDir().mkpath(m_runtimeDir);
    QDir().mkpath(workingDirectory() + QStringLiteral("/_internal/espeakng_loader/espeak-ng-data"));
    // As the installer leaves them whatever the umask: the runtime refuses folders others may write.
    for (const QString &folder : {bundleDirectory(), workingDirectory()})
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
    // A copy, not a link: the bundle is a real file the runtime may chmod or inspect.
    QFile::remove(executable());
    if (!QFile::copy(program(), executable()))
        qFatal("cannot copy the fake coach %s into the bundle", qPrintable(program()));
    QFile::setPermissions(executable(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    setVersion(version);
}

QString FakeCoachBundle::program()
{
    return QStringLiteral(KESTREVAN_FAKE_COACH);
}

QString FakeCoachBundle::bundleDirectory() const
{
    return QDir(m_base).filePath(QStringLiteral("kestrevan_backend/kestrevan-coach-linux"));
}

QString FakeCoachBundle::workingDirectory() const
{
    return bundleDirectory() + QStringLiteral("/Kestrevan Coach");
}

QString FakeCoachBundle::executable() const
{
    return workingDirectory() + QStringLiteral("/Kestrevan Coach");
}

void FakeCoachBundle::setVersion(const std::optional<QByteArray> &version) const
{
    const QString path = workingDirectory() + QStringLiteral("/_internal/VERSION");
    if (!version) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*version) != version->size())
        qFatal("cannot write %s", qPrintable(path));
}

QProcessEnvironment FakeCoachBundle::environment(const QString &mode, quint16 controlPort,
                                                 const QByteArray &controlToken, quint16 webhookPort,
                                                 const QByteArray &webhookToken) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FAKE_COACH_MODE"), mode);
    env.insert(QStringLiteral("KESTREVAN_COACH_HTTP_PORT"), QString::number(controlPort));
    env.insert(QStringLiteral("KESTREVAN_RUNTIME_DIR"), m_runtimeDir);
    env.insert(QStringLiteral("KESTREVAN_COACH_CONTROL_TOKEN"), QString::fromUtf8(controlToken));
    // Whatever the test process itself carries must not stand in for what the test chose.
    env.remove(QStringLiteral("KESTREVAN_WEBHOOK_PORT"));
    env.remove(QStringLiteral("KESTREVAN_APP_WEBHOOK_TOKEN"));
    if (webhookPort != 0)
        env.insert(QStringLiteral("KESTREVAN_WEBHOOK_PORT"), QString::number(webhookPort));
    if (!webhookToken.isEmpty())
        env.insert(QStringLiteral("KESTREVAN_APP_WEBHOOK_TOKEN"), QString::fromUtf8(webhookToken));
    return env;
}

std::optional<QJsonObject> FakeCoachBundle::recordedEnvironment() const
{
    return readRuntimeJson(QLatin1String(fake_coach_files::kEnvironment));
}

QList<FakeCoachRequest> FakeCoachBundle::recordedRequests() const
{
    QList<FakeCoachRequest> requests;
    const QDir dir(QDir(m_runtimeDir).filePath(QLatin1String(fake_coach_files::kRequests)));
    // Names are zero-padded sequence numbers, so name order is arrival order.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const auto object = readJsonObject(dir.filePath(name));
        if (!object)
            continue;
        requests.append({object->value("method").toString(), object->value("path").toString(),
                         object->value("query").toString(), object->value("headers").toObject(),
                         object->value("body").toString(), object->value("status").toInt()});
    }
    return requests;
}

std::optional<QJsonObject> FakeCoachBundle::readRuntimeJson(const QString &name) const
{
    return readJsonObject(QDir(m_runtimeDir).filePath(name));
}

QString FakeCoachBundle::postWebhook(const QString &path, const QJsonObject &body, const QString &token)
{
    const QString name = QStringLiteral("%1.json").arg(++m_commands, 4, 10, QLatin1Char('0'));
    const QString file =
        QDir(m_runtimeDir).filePath(QStringLiteral("%1/%2").arg(QLatin1String(fake_coach_files::kCommands), name));
    if (!writeJsonAtomically(file, {{"path", path}, {"body", body}, {"token", token}}))
        qFatal("cannot write the webhook command %s", qPrintable(file));
    return name;
}

std::optional<QJsonObject> FakeCoachBundle::webhookResult(const QString &commandName) const
{
    return readRuntimeJson(QStringLiteral("%1/%2").arg(QLatin1String(fake_coach_files::kWebhookResults), commandName));
}

namespace {

void editAnswers(const QString &path, const std::function<void(QJsonObject &)> &edit)
{
    QFile file(path);
    QJsonObject answers;
    if (file.open(QIODevice::ReadOnly))
        answers = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    edit(answers);
    writeJsonAtomically(path, answers);
}

} // namespace

void FakeCoachBundle::setAnswer(const QString &request, int status, const QByteArray &body,
                                const QJsonObject &headers) const
{
    editAnswers(QDir(m_runtimeDir).filePath(QString::fromLatin1(fake_coach_files::kAnswers)), [&](QJsonObject &answers) {
        answers.insert(request, QJsonObject{{"status", status}, {"body", QString::fromUtf8(body)}, {"headers", headers}});
    });
}

void FakeCoachBundle::stallAnswer(const QString &request) const
{
    editAnswers(QDir(m_runtimeDir).filePath(QString::fromLatin1(fake_coach_files::kAnswers)),
                [&](QJsonObject &answers) { answers.insert(request, QJsonObject{{"stall", true}}); });
}

void FakeCoachBundle::clearAnswers() const
{
    QFile::remove(QDir(m_runtimeDir).filePath(QString::fromLatin1(fake_coach_files::kAnswers)));
}

} // namespace kestrevan::test
