/*
 * Prepares the dependencies of a coach updater so that a test can run it against a loopback server
 * and a manual clock. A test publishes a manifest entry, serves a bundle, builds the service from
 * these dependencies and drives the event loop until a condition holds. Settings live in in-memory
 * boxes, and what the service prints, logs or reports is collected in lists to compare afterwards.
 * The callbacks point back into the harness, so it must stay at one address and outlive the
 * service.
 */
#pragma once

#include "../../coach_install/bootstrap_install_support.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_bundle_swap.h"

#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include "core/network/http_call.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kestrevan::test {

using namespace std::chrono_literals;

// Gives empty bytes both for an empty file and for one that cannot be opened, so a test that must
// tell them apart has to check that the file exists.
inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the replies it has not finished yet.
class CountingNetworkAccessManager final : public QNetworkAccessManager {
public:
    int inFlight() const { return m_inFlight; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        ++m_inFlight;
        // The manager is the connection's context, so the counter is not touched once the manager
        // is gone.
        connect(reply, &QNetworkReply::finished, this, [this] { --m_inFlight; });
        return reply;
    }

private:
    int m_inFlight = 0;
};

// A coach updater over a temporary "kestrevan_backend" folder, a signed manifest and a bundle
// served from a loopback static host, and a recording of everything it reports.
struct UpdaterHarness {
    explicit UpdaterHarness(ManualClock &clock, const QString &root, const QString &appVersion = "2.3.1+41")
        : clock(clock), root(root), server(QHostAddress::LocalHost, clock)
    {
        // Listening comes first because the base URL below is read from the server.
        server.listen();
        deps.box = [this]() -> KeyValueBox & { return coachUpdater; };
        deps.updateSettingsBox = [this]() -> KeyValueBox & { return updateSettings; };
        // The constructor's parameter hides the member of the same name, hence the explicit
        // this->root.
        deps.bundleRoot = [this] { return this->root; };
        deps.appVersion = [appVersion] { return appVersion; };
        deps.staticContentBaseUrl = server.url("/").toString();
        deps.manifestReports = &manifestReports;
        deps.clock = &clock;
        deps.print = [this](const QString &line) { console.append(line); };
        deps.lifecycleLog = [this](const QString &line) { lifecycle.append(line); };
        deps.logError = [this](const std::exception_ptr &error, const QString &context) {
            try {
                // Rethrowing gives access to the text behind the pointer, which must not be null;
                // only types derived from std::exception are recorded.
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                errors.append({context, QString::fromUtf8(e.what())});
            }
        };
        deps.breadcrumb = [this](const QString &message, const QVariantMap &) { breadcrumbs.append(message); };
        deps.reportInfo = [this](const QString &message, const QMap<QString, QString> &tags) {
            infoReports.append({message, tags});
        };
        deps.extract.report = [](const QString &, const QMap<QString, QString> &, const QVariantMap &) {};
        deps.network = &network;
    }

    // A request is on its way: moving the manual clock on now would time it out however fast the
    // loopback host is, so tests move it only between requests.
    bool networkBusy() const { return HttpCall::liveCount() > 0 || network.inFlight() > 0; }

    // Runs the event loop, moving the clock on whenever no request is on its way.
    bool drive(const std::function<bool()> &done, std::chrono::milliseconds step)
    {
        // Real time bounds the loop, because the manual clock moves by a whole step per idle pass:
        // three such passes with a one-hour step put it three hours on.
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < 30000) {
            if (waitUntil(done, 20ms))
                return true;
            if (!networkBusy())
                clock.advance(step);
        }
        // The last pass may have moved the clock and so made the condition true; this check still
        // counts it.
        return done();
    }

    QString live() const { return CoachSwapPaths::forPlatform(root).current; }
    QString staging() const { return CoachSwapPaths::forPlatform(root).staging; }
    QString download() const { return root + "/" + CoachUpdaterService::kDownloadName; }

    // The manifest offers `entry` for this platform.
    void publish(const QJsonObject &entry)
    {
        const QByteArray body =
            QJsonDocument(QJsonObject{{"schema", 1}, {"linux", entry}}).toJson(QJsonDocument::Compact);
        server.route("GET", "/coach/manifest.json", signedManifest(body));
    }
    // Hash and size come from the archive passed in, not from the one being served. Publishing the
    // entry of one archive and serving another therefore gives a download that does not match its
    // manifest.
    QJsonObject entry(const QByteArray &zip, const QString &version) const
    {
        return QJsonObject{{"version", version},
                           {"url", server.url(kBundlePath).toString()},
                           {"sha256", sha256Of(zip)},
                           {"size_bytes", zip.size()}};
    }
    void serveBundle(const QByteArray &zip)
    {
        HttpResponse response;
        response.body = zip;
        response.header("Content-Type", "application/zip");
        server.route("GET", kBundlePath, response);
    }
    int bundleRequests() const { return server.requestCount(kBundlePath); }

    ManualClock &clock;
    QString root;
    CountingNetworkAccessManager network;
    LoopbackHttpServer server;
    InMemoryKeyValueBox coachUpdater{"coach_updater"};
    InMemoryKeyValueBox updateSettings{"update_settings"};
    RecordingManifestReports manifestReports;
    CoachUpdaterService::Dependencies deps;
    QStringList console;
    QStringList lifecycle;
    QList<QPair<QString, QString>> errors; // context, text
    QStringList breadcrumbs;
    QList<QPair<QString, QMap<QString, QString>>> infoReports;
};

} // namespace kestrevan::test
