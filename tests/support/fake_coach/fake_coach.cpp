/*
 * Acts as a coach process that a test can steer from outside. start() records the environment,
 * then sets up signal polling, status files, the control API and command polling; the rest happens
 * in callbacks once the event loop runs. Control requests pass through answer(), which checks the
 * token, picks a hanging, scripted or built-in reply and records the exchange. Webhooks go the
 * other way: pollCommands() claims command files and postWebhook() sends them and writes the
 * results. m_ready and m_behaviour decide what the heartbeat and the replies say, and the runtime
 * directory is where the test and the process meet.
 */
#include "fake_coach.h"

#include "fake_coach_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace kestrevan::test {

namespace {

// Set in the signal handler and cleared in pollSignals(). volatile sig_atomic_t is a type a
// handler may write while the main program reads it.
volatile std::sig_atomic_t g_sigtermReceived = 0;

// Only sets the flag: writing files, logging or calling into Qt is not allowed inside a signal
// handler.
void onSigterm(int)
{
    g_sigtermReceived = 1;
}

constexpr char kLiveState[] = "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS";
constexpr char kLiveMatchId[] = "8000000001";

// Keeps the milliseconds as a fraction: 1500 ms since the epoch becomes 1.5.
double epochSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

HttpResponse jsonReply(int status, const QJsonObject &body)
{
    return HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A body that is not a JSON object gives an empty object, so handlers then see every key as
// missing.
QJsonObject bodyObject(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// One control-API endpoint: method, path and what it answers.
struct FakeCoach::Endpoint {
    QByteArray method;
    QByteArray path;
    std::function<HttpResponse(FakeCoach &, const HttpRequest &)> handle;
};

FakeCoach::FakeCoach(FakeCoachBehaviour behaviour, QProcessEnvironment environment, QObject *parent)
    : QObject(parent), m_behaviour(behaviour), m_environment(std::move(environment))
{
    m_runtimeDir = m_environment.value(QStringLiteral("KESTREVAN_RUNTIME_DIR"));
    m_runtimeDirInjected = !m_runtimeDir.isEmpty();
    if (!m_runtimeDirInjected) // the real coach falls back to a folder of its own
        m_runtimeDir = QDir::current().filePath(QStringLiteral("runtime"));
    // Stays empty when the variable is not set; start() then writes no coach_control.json.
    m_controlToken = m_environment.value(QStringLiteral("KESTREVAN_COACH_CONTROL_TOKEN")).toUtf8();
}

FakeCoach::~FakeCoach() = default;

std::optional<int> FakeCoach::start()
{
    // Written before any early exit, so a test can check how the process was launched even when it
    // ends at once.
    QJsonObject env;
    for (const QString &key : m_environment.keys())
        env.insert(key, m_environment.value(key));
    writeJsonAtomically(runtimePath(fake_coach_files::kEnvironment),
                        {{"pid", qint64(QCoreApplication::applicationPid())},
                         {"cwd", QDir::currentPath()},
                         {"arguments", QJsonArray::fromStringList(QCoreApplication::arguments())},
                         {"environment", env}});

    userMessage(QStringLiteral("Starting Kestrevan Coach..."));
    // Tests whether a code was given, not its value, so "exit:0" ends the program too.
    if (m_behaviour.exitAtOnce) {
        info(QStringLiteral("exiting with code %1").arg(*m_behaviour.exitAtOnce));
        return m_behaviour.exitAtOnce;
    }

    // With SIG_IGN the flag is never set, so pollSignals() finds nothing to do. Otherwise the 20
    // ms timer turns the flag into a shutdown on the event loop.
    std::signal(SIGTERM, m_behaviour.ignoreSigterm ? SIG_IGN : onSigterm);
    connect(&m_signalTimer, &QTimer::timeout, this, &FakeCoach::pollSignals);
    m_signalTimer.start(20);

    writeSession();
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &FakeCoach::writeHeartbeat);
    // Written by hand because the timer first fires only after a whole period.
    writeHeartbeat();
    // The signal timer is already running, so SIGTERM still ends a stuck coach unless it is
    // ignored as well.
    if (m_behaviour.stuckStarting) {
        info(QStringLiteral("loading models"));
        return std::nullopt; // no HTTP, no further heartbeat or output
    }
    m_heartbeatTimer.start(m_behaviour.heartbeatMs);

    bool portOk = false;
    const int port = m_environment.value(QStringLiteral("KESTREVAN_COACH_HTTP_PORT")).toInt(&portOk);
    m_server = std::make_unique<LoopbackHttpServer>();
    // No routes are set on this server, so the fallback takes the requests and answer() sees them
    // all, unknown paths included.
    m_server->setFallback([this](const HttpRequest &request) { return answer(request); });
    // The range is checked before the cast to quint16, which would wrap: 70000 would become port
    // 4464. A missing or non-numeric variable leaves portOk false, and listen() is then not
    // called.
    if (!portOk || port <= 0 || port > 65535 || !m_server->listen(quint16(port))) {
        std::fprintf(stderr, "ERROR: cannot serve the control API on port \"%s\": %s\n",
                     qPrintable(m_environment.value(QStringLiteral("KESTREVAN_COACH_HTTP_PORT"))),
                     qPrintable(m_server->errorString()));
        return 3;
    }
    info(QStringLiteral("Control API listening on 127.0.0.1:%1").arg(port));
    // Written only once the server listens, so whoever finds the file can connect to the port in
    // it.
    if (!m_controlToken.isEmpty())
        writeJsonAtomically(runtimePath(QStringLiteral("coach_control.json")),
                            {{"token", QString::fromUtf8(m_controlToken)}, {"port", port}});

    if (m_behaviour.printTokens) {
        // Two lines in one write, so the reader gets them in one piece.
        const QString tokens =
            infoLine(QStringLiteral("control token %1, webhook token %2")
                         .arg(QString::fromUtf8(m_controlToken),
                              m_environment.value(QStringLiteral("KESTREVAN_APP_WEBHOOK_TOKEN"))));
        std::fputs((tokens + QStringLiteral("UIMSG - Tokens printed\n")).toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
    // No newline follows, so the next output, such as the "UIMSG - Coach is ready" line, continues
    // the same line.
    if (m_behaviour.longLineChars) {
        std::fputs(QByteArray(*m_behaviour.longLineChars, 'x').constData(), stdout);
        std::fflush(stdout);
    }

    // Must exist before the command timer starts, because postWebhook() uses it without a check.
    m_network = new QNetworkAccessManager(this);
    m_network->setProxy(QNetworkProxy::NoProxy); // loopback only: a proxy from the environment must not see it
    connect(&m_commandTimer, &QTimer::timeout, this, &FakeCoach::pollCommands);
    m_commandTimer.start(50);

    // Even a delay of 0 waits for the event loop, so becomeReady() never runs inside start(). A
    // coach that is never ready still beats, answers requests and takes commands.
    if (!m_behaviour.neverReady)
        QTimer::singleShot(m_behaviour.readyAfterMs, this, &FakeCoach::becomeReady);
    return std::nullopt;
}

// Runs once, from the timer set in start(). The delays of the stalled heartbeat and of exit 42
// count from here, not from the program start.
void FakeCoach::becomeReady()
{
    m_ready = true;
    userMessage(QStringLiteral("Coach is ready"));
    if (m_behaviour.stallHeartbeatAfterMs)
        QTimer::singleShot(*m_behaviour.stallHeartbeatAfterMs, this, [this] {
            // The last beat has to come before the freeze, since writeHeartbeat() skips
            // heartbeat.json once the flag is set. It leaves a file with the live match state that
            // then grows old.
            writeHeartbeat();
            m_heartbeatFrozen = true;
            info(QStringLiteral("heartbeat stalled"));
        });
    if (m_behaviour.exit42AfterMs)
        QTimer::singleShot(*m_behaviour.exit42AfterMs, this, [this] {
            userMessage(QStringLiteral("Plugin update applied, restarting..."));
            // Bypasses exitCleanly(), so this exit leaves no clean_exit.marker.
            QCoreApplication::exit(42);
        });
}

// The order of the checks matters. A wrong token gets 401 even while the API hangs, and hanging
// wins over scripted replies. The /ready request that arms the hang is itself still answered,
// because m_answeredReady is set later, in its handler. A scripted /ready skips that handler and
// so does not arm it.
HttpResponse FakeCoach::answer(const HttpRequest &request)
{
    HttpResponse response;
    if (!tokensMatch(request.header("X-Kestrevan-Coach-Token"), m_controlToken))
        response = jsonReply(401, {{"error", "invalid or missing control token"}});
    else if (m_behaviour.hangHttpAfterReady && m_answeredReady)
        response = HttpResponse::stall();
    else if (const auto scripted = scriptedAnswer(request))
        response = *scripted;
    else
        response = route(request);
    // Recorded after the reply is chosen, so the file can hold its status.
    record(request, response);
    return response;
}

// Reads the file anew for each request, so a test can change the replies while the coach runs.
// Keys look like "GET /volume_get". No file, invalid JSON or no such key returns nothing, and the
// built-in table answers instead.
std::optional<HttpResponse> FakeCoach::scriptedAnswer(const HttpRequest &request) const
{
    QFile file(runtimePath(QString::fromLatin1(fake_coach_files::kAnswers)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject answers = QJsonDocument::fromJson(file.readAll()).object();
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + QString::fromUtf8(request.path());
    if (!answers.contains(key))
        return std::nullopt;
    const QJsonObject answer = answers.value(key).toObject();
    if (answer.value("stall").toBool())
        return HttpResponse::stall();
    HttpResponse response;
    // Without a numeric status the reply is 200.
    response.status = answer.value("status").toInt(200);
    // The body must be a JSON string holding the text to send; a nested object here would give an
    // empty body.
    response.body = answer.value("body").toString().toUtf8();
    response.header("Content-Type", "application/json");
    const QJsonObject headers = answer.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        response.header(it.key().toLatin1(), it.value().toString().toLatin1());
    return response;
}

// Method and path must both match, so a known path with the wrong method gets 404 as well.
HttpResponse FakeCoach::route(const HttpRequest &request)
{
    for (const Endpoint &endpoint : endpoints())
        if (endpoint.method == request.method && endpoint.path == request.path())
            return endpoint.handle(*this, request);
    return jsonReply(404, {{"error", "not found"}});
}

// The table is built once and shared by all instances. That is why handlers receive the coach as
// an argument and must not capture `this`.
const std::vector<FakeCoach::Endpoint> &FakeCoach::endpoints() const
{
    static const auto ok = [](FakeCoach &, const HttpRequest &) { return jsonReply(200, {{"status", "ok"}}); };
    // Remembers the body's `key` so that the matching getter can answer it.
    static const auto store = [](const char *key) {
        // Captures the bare pointer, so `key` must outlive the static table, as a string literal
        // does. A body without the key inserts an undefined value, which removes the stored one,
        // and the getter returns to its fallback.
        return [key](FakeCoach &coach, const HttpRequest &request) {
            coach.m_settings.insert(QLatin1String(key), bodyObject(request).value(QLatin1String(key)));
            return jsonReply(200, {{"status", "ok"}});
        };
    };
    // Answers the fallback while nothing is stored: /volume_get says 100 at first and 40 after a
    // /volume_set with {"volume": 40}. A stored null counts as a value and is answered as null.
    static const auto recall = [](const char *key, QJsonValue fallback) {
        return [key, fallback](FakeCoach &coach, const HttpRequest &) {
            return jsonReply(200, {{QLatin1String(key), coach.m_settings.value(QLatin1String(key)).isUndefined()
                                                            ? fallback
                                                            : coach.m_settings.value(QLatin1String(key))}});
        };
    };
    static const auto readyBody = [](FakeCoach &coach) {
        QJsonObject body{{"ready", coach.m_ready}, {"status", coach.m_ready ? "ready" : "starting"}};
        if (!coach.m_behaviour.tokenless)
            body.insert("capabilities", QJsonArray{"webhook_token"});
        return body;
    };
    static const std::vector<Endpoint> table = {
        {"GET", "/ready",
         [](FakeCoach &coach, const HttpRequest &) {
             // Stays true once set, and a "starting" answer does not set it, so hang_http waits
             // for the first answer that says ready.
             coach.m_answeredReady = coach.m_answeredReady || coach.m_ready;
             return jsonReply(200, readyBody(coach));
         }},
        {"GET", "/watcher_status",
         [](FakeCoach &coach, const HttpRequest &) {
             QJsonObject body = readyBody(coach);
             body.insert("dota_detected", false);
             return jsonReply(200, body);
         }},
        {"POST", "/stop",
         [](FakeCoach &coach, const HttpRequest &) {
             // Leave time for the answer to go out first.
             QTimer::singleShot(100, &coach, [&coach] { coach.exitCleanly(0); });
             return jsonReply(200, {{"status", "ok"}});
         }},
        {"GET", "/player_info", recall("player", QJsonValue::Null)},
        {"POST", "/volume_set", store("volume")},
        {"GET", "/volume_get", recall("volume", 100)},
        {"POST", "/voice_set", store("voice")},
        {"GET", "/voice_get", recall("voice", "default")},
        {"GET", "/voice_list", [](FakeCoach &, const HttpRequest &) {
             return jsonReply(200, {{"voices", QJsonArray{"default"}}});
         }},
        {"POST", "/voice_sample", ok},
        {"POST", "/callout_preview", ok},
        {"POST", "/tts_toggle",
         [](FakeCoach &coach, const HttpRequest &request) {
             // A missing or non-boolean "enabled" counts as false. The value is stored under the
             // key that /tts_status recalls.
             const bool enabled = bodyObject(request).value("enabled").toBool();
             coach.m_settings.insert("enabled", enabled);
             return jsonReply(200, {{"message", enabled ? "TTS enabled" : "TTS disabled"}, {"enabled", enabled}});
         }},
        {"GET", "/tts_status", recall("enabled", true)},
        {"POST", "/role_override", [](FakeCoach &, const HttpRequest &) {
             return jsonReply(200, {{"status", "success"}});
         }},
        {"POST", "/hotkey_config", ok},
        {"GET", "/dota_keybinds", [](FakeCoach &, const HttpRequest &) {
             return jsonReply(200, {{"source", "not_found"}, {"bindings_with_modifiers", QJsonArray{}}});
         }},
        {"POST", "/set_player",
         [](FakeCoach &coach, const HttpRequest &request) {
             // Stores the whole body, which /player_info then answers until /clear_player removes
             // it.
             coach.m_settings.insert("player", bodyObject(request));
             return jsonReply(200, {{"status", "success"}});
         }},
        {"POST", "/clear_player",
         [](FakeCoach &coach, const HttpRequest &) {
             const FakeCoachBehaviour &b = coach.m_behaviour;
             // Counts refused calls too, as the 429 limit below needs. With
             // "clear_player_429:2:3", calls 1 to 3 get 429 with Retry-After 2 and call 4 clears
             // the player; a count of -1 refuses every call. The 404 behaviour is checked first
             // and wins when both are set. A refused call leaves the stored player in place.
             ++coach.m_clearPlayerCalls;
             if (b.clearPlayer404)
                 return jsonReply(404, {{"error", "not found"}});
             if (b.clearPlayer429RetryAfter
                 && (b.clearPlayer429Count < 0 || coach.m_clearPlayerCalls <= b.clearPlayer429Count))
                 return jsonReply(429, {{"status", "busy"}})
                     .header("Retry-After", QByteArray::number(*b.clearPlayer429RetryAfter));
             coach.m_settings.remove("player");
             return jsonReply(200, {{"status", "success"}});
         }},
    };
    return table;
}

void FakeCoach::record(const HttpRequest &request, const HttpResponse &response)
{
    QJsonObject headers;
    // Names are lowercased so that a test can look them up whatever case the client sent. If a
    // name repeats, the last value stays.
    for (const auto &[name, value] : request.headers)
        headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    // Numbers start at 1 and are padded to six digits (000001.json), so sorting by name gives the
    // order of recording.
    const QString name = QStringLiteral("%1/%2.json").arg(QLatin1String(fake_coach_files::kRequests))
                             .arg(++m_requestCount, 6, 10, QLatin1Char('0'));
    // A stalled reply is recorded with status 0, as no status is ever sent.
    writeJsonAtomically(runtimePath(name), {{"method", QString::fromLatin1(request.method)},
                                            {"path", QString::fromUtf8(request.path())},
                                            {"query", QString::fromUtf8(request.query())},
                                            {"headers", headers},
                                            {"body", QString::fromUtf8(request.body)},
                                            {"status", response.neverRespond ? 0 : response.status}});
}

void FakeCoach::writeHeartbeat()
{
    const qint64 pid = QCoreApplication::applicationPid();
    // The sentinel is a process of its own in the real coach: it beats on while the heartbeat stalls.
    writeJsonAtomically(runtimePath(QStringLiteral("sentinel.json")), {{"ts", epochSeconds()}, {"sentinel_pid", pid}});
    // Checked after the sentinel is written, so only heartbeat.json stops.
    if (m_heartbeatFrozen)
        return;
    QJsonObject beat{{"ts", epochSeconds()}, {"pid", pid}, {"rss_mb", 64.0}};
    // Only a ready coach that is due to stall claims a live match; otherwise the state is plain
    // "ready" or "starting".
    if (m_behaviour.stallHeartbeatAfterMs && m_ready) {
        beat.insert("state", kLiveState);
        beat.insert("match_id", kLiveMatchId);
        beat.insert("clock", 600);
    } else {
        beat.insert("state", m_ready ? "ready" : "starting");
    }
    writeJsonAtomically(runtimePath(QStringLiteral("heartbeat.json")), beat);
}

// Called once per start, with a new id each time, so two runs in the same directory can be told
// apart.
void FakeCoach::writeSession()
{
    writeJsonAtomically(runtimePath(QStringLiteral("session.json")),
                        {{"session_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                         {"runtime_dir", m_runtimeDir},
                         {"runtime_dir_injected", m_runtimeDirInjected},
                         {"schema_version", 1}});
}

// A command is a JSON file {"path": "/match_end", "body": {...}, "token": "launch" | "none" | text};
// it is claimed by renaming and answered by a file of the same name among the webhook results.
void FakeCoach::pollCommands()
{
    const QDir dir(runtimePath(QLatin1String(fake_coach_files::kCommands)));
    // Sorted by name, so the file names set the order of posting. The filter does not match
    // "x.json.taken", so a claimed command is not picked up again.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString claimed = dir.filePath(name + QStringLiteral(".taken"));
        // QFile::rename() does not overwrite. The claimed files stay behind, so each command needs
        // a name of its own; a reused one is passed over at every poll.
        if (!QFile::rename(dir.filePath(name), claimed))
            continue;
        QFile file(claimed);
        // An unreadable or invalid file gives an empty command, which postWebhook() answers with
        // an error result because it has no path.
        const QJsonObject command = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                                                   : QJsonObject();
        postWebhook(name, command);
    }
}

void FakeCoach::postWebhook(const QString &commandName, const QJsonObject &command)
{
    const QString resultPath =
        runtimePath(QStringLiteral("%1/%2").arg(QLatin1String(fake_coach_files::kWebhookResults), commandName));
    const QString port = m_environment.value(QStringLiteral("KESTREVAN_WEBHOOK_PORT"));
    const QString path = command.value("path").toString();
    // Writes a result even though nothing is sent, so a test waiting for the file gets an answer.
    if (port.isEmpty() || !path.startsWith(u'/')) {
        writeJsonAtomically(resultPath, {{"status", 0}, {"error", "no webhook port or no path"}});
        return;
    }
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port, path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // After 5 seconds without progress the request is aborted; finished still fires, and the
    // result file is written with an error.
    request.setTransferTimeout(5000);
    // A missing token means "launch", the token from the environment. "none" sends no header, and
    // other text is sent as it stands, for instance to try a wrong token.
    const QString token = command.value("token").toString(QStringLiteral("launch"));
    const QByteArray webhookToken = token == QLatin1String("launch")
                                        ? m_environment.value(QStringLiteral("KESTREVAN_APP_WEBHOOK_TOKEN")).toUtf8()
                                        : token == QLatin1String("none") ? QByteArray() : token.toUtf8();
    // The tokenless behaviour wins over whatever token the command asks for.
    if (!m_behaviour.tokenless && !webhookToken.isEmpty())
        request.setRawHeader("X-Kestrevan-Webhook-Token", webhookToken);
    const QByteArray body = QJsonDocument(command.value("body").toObject()).toJson(QJsonDocument::Compact);
    info(QStringLiteral("posting webhook %1").arg(path));
    QNetworkReply *reply = m_network->post(request, body);
    // The handler captures resultPath by value because it runs after this method has returned.
    // Several posts can be under way at once, so results may appear in another order than the
    // commands.
    connect(reply, &QNetworkReply::finished, this, [reply, resultPath] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QJsonObject result{{"status", status}, {"body", QString::fromUtf8(reply->readAll())}};
        // Status 0 means that no HTTP reply came. A reply such as 404 keeps its status and body
        // and gets no "error" entry.
        if (status == 0)
            result.insert("error", reply->errorString());
        writeJsonAtomically(resultPath, result);
    });
}

void FakeCoach::pollSignals()
{
    if (g_sigtermReceived) {
        g_sigtermReceived = 0;
        info(QStringLiteral("SIGTERM received, shutting down"));
        exitCleanly(0);
    }
}

// Used for /stop and SIGTERM. The marker is written before the event loop is told to end, so its
// absence shows that the process ended another way.
void FakeCoach::exitCleanly(int code)
{
    writeFileAtomically(runtimePath(QStringLiteral("clean_exit.marker")), "ok\n");
    QCoreApplication::exit(code);
}

// Lines in the real coach's log format, so that output handling sees what it will see in use.
QString FakeCoach::infoLine(const QString &message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return stamp + QStringLiteral(" | INFO     | kestrevan_coach - ") + message + QLatin1Char('\n');
}

// Flushes each line, because stdout to a pipe is buffered in blocks and the reader would otherwise
// see it late.
void FakeCoach::info(const QString &message) const
{
    std::fputs(infoLine(message).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void FakeCoach::userMessage(const QString &message) const
{
    std::printf("UIMSG - %s\n", message.toUtf8().constData());
    std::fflush(stdout);
}

QString FakeCoach::runtimePath(const QString &relative) const
{
    return QDir(m_runtimeDir).filePath(relative);
}

} // namespace kestrevan::test
