#include "fake_file_picker.h"

#include <QMetaObject>
#include <QPointer>

namespace kestrevan::test {

namespace {

void answerLater(QObject *context, platform::FilePicker::Done done, std::optional<QString> folder)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), folder = std::move(folder)] { done(folder); }, Qt::QueuedConnection);
}

} // namespace

void FakeFilePicker::getDirectoryPath(QObject *context, Done done)
{
    ++m_requests;
    QPointer<QObject> guard(context);
    Done guarded = [guard, done = std::move(done)](const std::optional<QString> &folder) {
        if (guard && done)
            done(folder);
    };
    if (m_answers.isEmpty()) {
        m_waiting = [guard, guarded](const std::optional<QString> &folder) {
            if (guard)
                answerLater(guard.data(), guarded, folder);
        };
        return;
    }
    answerLater(context, std::move(guarded), m_answers.takeFirst());
}

void FakeFilePicker::answer(const std::optional<QString> &folder)
{
    if (m_waiting) {
        Done waiting = std::move(m_waiting);
        m_waiting = {};
        waiting(folder);
        return;
    }
    m_answers.append(folder);
}

} // namespace kestrevan::test
