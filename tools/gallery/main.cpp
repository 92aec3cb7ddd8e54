// gallery --list                 names and descriptions of the registered entries
// gallery --out DIR [NAME...]    renders the named entries (all when none) to DIR/NAME@WxH.png
#include "gallery_registry.h"

#include "root/views/app_view_services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>
#include <QWidget>

#include <algorithm>

using kestrevan::gallery::Entry;
using kestrevan::gallery::entries;

namespace {

int render(const Entry &entry, const QDir &out, QTextStream &log)
{
    int failures = 0;
    for (const QSize &size : entry.sizes) {
        std::unique_ptr<QWidget> widget = entry.create();
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->setMinimumSize(0, 0);
        widget->resize(size);
        widget->show(); // lays out and polishes, off screen
        // A layout change travels up one host per event-loop pass; let it settle.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::processEvents();
        const QString file = out.filePath(QStringLiteral("%1@%2x%3.png").arg(entry.name).arg(size.width()).arg(size.height()));
        if (widget->grab().save(file)) {
            log << "wrote " << file << '\n';
        } else {
            log << "FAILED " << file << '\n';
            ++failures;
        }
    }
    return failures;
}

} // namespace

int main(int argc, char *argv[])
{
    // Renders to files only: no display needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrevan"));
    // The views' process-wide helpers, as the application's composition root makes them.
    kestrevan::AppViewServices views;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders Kestrevan's widgets to PNG files."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the entries.")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Write PNG files to <dir>."), QStringLiteral("dir")});
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Entries to render (default: all)."), QStringLiteral("[NAME...]"));
    parser.process(app);

    QTextStream log(stdout);
    auto all = entries();
    std::sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });

    if (parser.isSet(QStringLiteral("list"))) {
        for (const Entry &entry : all)
            log << entry.name << "  " << entry.description << '\n';
        return 0;
    }
    if (!parser.isSet(QStringLiteral("out"))) {
        parser.showHelp(2);
    }

    const QDir out(parser.value(QStringLiteral("out")));
    if (!QDir().mkpath(out.path())) {
        log << "cannot create " << out.path() << '\n';
        return 1;
    }
    const QStringList names = parser.positionalArguments();
    int failures = 0;
    for (const QString &name : names) {
        if (std::none_of(all.begin(), all.end(), [&](const Entry &e) { return e.name == name; })) {
            log << "unknown entry: " << name << '\n';
            ++failures;
        }
    }
    for (const Entry &entry : all)
        if (names.isEmpty() || names.contains(entry.name))
            failures += render(entry, out, log);
    return failures == 0 ? 0 : 1;
}
