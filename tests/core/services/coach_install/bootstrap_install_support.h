/*
 * Provides the server side and the caller side of a coach install for tests. A zip fixture builds
 * the bundle, a loopback host serves it beside signed manifests, and a manifest source reads those
 * through in-memory settings. A test publishes an entry, serves the archive, fetches the manifest,
 * then starts an install and watches the returned record while the event loop runs.
 */
#pragma once

#include "coach_manifest_test_support.h"
#include "core/services/coach_install/coach_bootstrap_install.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "in_memory_key_value_box.h"
#include "loopback_http_server.h"
#include "wait.h"
#include "zip_fixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace kestrevan::test {

inline constexpr char kBundlePath[] = "/coach/kestrevan-coach-linux.zip";

// A coach bundle archive: "Kestrevan Coach/Kestrevan Coach" holding `executable`, its VERSION and
// the voice data folder the launch expects.
inline QByteArray coachBundleZip(const QByteArray &executable, const QByteArray &version = "2.0.0")
{
    // The mode marks a regular file with rwxr-xr-x permissions, so the unpacked program can be
    // started.
    return ZipFixture()
        .folder("Kestrevan Coach/")
        .file("Kestrevan Coach/Kestrevan Coach", executable, 0100755)
        .file("Kestrevan Coach/_internal/VERSION", version)
        .folder("Kestrevan Coach/_internal/espeakng_loader/espeak-ng-data/")
        .bytes();
}

inline QString sha256Of(const QByteArray &bytes)
{
    // Lower-case hex, 64 characters long.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The coach updater's side, served from a loopback static host: signed manifests for both tracks,
// the bundle archive, and the manifest source the first-run install reads.
class StaticCoachHost {
public:
    explicit StaticCoachHost(Clock &clock, const QString &appVersion) : server(QHostAddress::LocalHost, clock)
    {
        // The server must be listening before its URL is put into the dependencies.
        server.listen();
        CoachManifestSource::Dependencies deps;
        deps.coachUpdaterBox = [this]() -> KeyValueBox & { return coachUpdater; };
        deps.updateSettingsBox = [this]() -> KeyValueBox & { return updateSettings; };
        deps.reports = &reports;
        deps.staticContentBaseUrl = server.url("/").toString();
        deps.readAppVersion = [appVersion] { return appVersion; };
        // Built last, when the server, boxes and reports it is given are ready. Its callbacks
        // capture this host, which therefore must not be moved.
        source = std::make_unique<CoachManifestSource>(deps);
    }

    QJsonObject entry(const QByteArray &zip, const QString &version = "2.0.0") const
    {
        return QJsonObject{{"version", version},
                           {"url", server.url(kBundlePath).toString()},
                           {"sha256", sha256Of(zip)},
                           {"size_bytes", zip.size()}};
    }

    // `path`: "/coach/manifest.json" (production) or "/coach/staging/manifest.json".
    void publish(const QByteArray &path, const QJsonObject &entry)
    {
        // The signature covers exactly these compact bytes. Only a Linux entry is offered.
        const QByteArray body =
            QJsonDocument(QJsonObject{{"schema", 1}, {"linux", entry}}).toJson(QJsonDocument::Compact);
        server.route("GET", path, signedManifest(body));
    }

    void serveBundle(const QByteArray &zip)
    {
        HttpResponse response;
        response.body = zip;
        response.writeSize = 256 * 1024; // several progress steps
        response.header("Content-Type", "application/zip");
        server.route("GET", kBundlePath, response);
    }

    // Only changes the setting; it fetches nothing by itself.
    void followTrack(const QString &track) { updateSettings.put(CoachManifestSource::kTrackKey, track); }

    // The updater's check: fetches and holds the current track's manifest.
    bool fetchManifest()
    {
        QObject context;
        bool done = false;
        // The result passed to the callback is ignored, so true means that the fetch came to an
        // end, not that it succeeded.
        source->fetchManifest(&context, [&](const auto &) { done = true; });
        return waitUntil([&] { return done; });
    }

    int bundleRequests() const { return server.requestCount(kBundlePath); }

    LoopbackHttpServer server;
    InMemoryKeyValueBox coachUpdater{"coach_updater"};
    InMemoryKeyValueBox updateSettings{"update_settings"};
    RecordingManifestReports reports;
    // Declared last so that it is destroyed first, before the boxes and reports it refers to.
    std::unique_ptr<CoachManifestSource> source;
};

// One first-run install as the caller sees it.
struct InstallRun {
    // Success is done together with a null error; a null error alone may just mean that the
    // install is still running.
    bool done = false;
    std::exception_ptr error;
    QList<QPair<double, QString>> progress;

    std::optional<CoachInstallException> failure() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const CoachInstallException &install) {
            return install;
        } catch (...) {
            // A foreign exception is also given the download stage, so a test that expects that
            // stage should check the text as well.
            return CoachInstallException(CoachInstallStage::download, QStringLiteral("not a CoachInstallException"));
        }
    }
};

inline std::shared_ptr<InstallRun> startInstall(CoachBootstrapInstaller &installer)
{
    // Both callbacks share ownership of the record, so a late call still writes to live memory
    // even if the test has let go of it.
    auto run = std::make_shared<InstallRun>();
    installer.downloadAndPrepareBackend(
        [run](double fraction, const QString &text) { run->progress.append({fraction, text}); },
        [run](const std::exception_ptr &error) {
            // A second call fails the test but does not stop it, and its error then replaces the
            // first.
            EXPECT_FALSE(run->done) << "done called twice";
            run->done = true;
            run->error = error;
        });
    return run;
}

} // namespace kestrevan::test
