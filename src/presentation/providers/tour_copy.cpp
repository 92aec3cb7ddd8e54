/*
 * Parses the tour text into one process-wide state and serves it from there. The first successful
 * load fixes the data until a reset, while a failed one leaves the state unloaded, so the next
 * load parses again. The outcome travels through the event loop even when nothing had to be
 * parsed.
 */
#include "presentation/providers/tour_copy.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace kestrevan {

namespace {

constexpr char kBuiltInCopy[] = R"({"version": 1, "stops": []})";

struct State {
    bool loaded = false;
    QJsonObject data;
    QByteArray testSource;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void TourCopy::load(QObject *context, Done done)
{
    std::exception_ptr error;
    if (!state().loaded) {
        const QByteArray source = state().testSource.isEmpty() ? QByteArray(kBuiltInCopy) : state().testSource;
        QJsonParseError parse{};
        const QJsonDocument document = QJsonDocument::fromJson(source, &parse);
        if (parse.error != QJsonParseError::NoError || !document.isObject()) {
            error = std::make_exception_ptr(std::runtime_error(
                ("tour copy is not a JSON object: " + parse.errorString()).toStdString()));
        } else {
            state().data = document.object();
            state().loaded = true;
        }
    }
    QPointer<QObject> guard(context);
    // Tells a call made without a context, which still gets its answer, from one whose context has
    // since been destroyed.
    const bool hadContext = context != nullptr;
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(), [guard, hadContext, done, error] {
        if ((hadContext && !guard) || !done)
            return;
        done(error);
    });
}

bool TourCopy::isLoaded()
{
    return state().loaded;
}

QJsonObject TourCopy::data()
{
    return state().data;
}

// Read only at the next parse, so loaded data needs a reset first; the reset also clears this
// source, so set it afterwards.
void TourCopy::setSourceForTesting(const QByteArray &json)
{
    state().testSource = json;
}

void TourCopy::resetForTesting()
{
    state() = State{};
}

} // namespace kestrevan
