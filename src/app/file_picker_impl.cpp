#include "app/file_picker_impl.h"

#include <QFileDialog>
#include <QMetaObject>
#include <QPointer>

namespace kestrevan::host {

void FilePickerImpl::getDirectoryPath(QObject *context, Done done)
{
    QPointer<QObject> guard(context);
    // Modal: the picker runs its own loop until the user answers.
    const QString folder = QFileDialog::getExistingDirectory();
    if (!guard)
        return;
    std::optional<QString> answer = folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    // Answered on a later turn, as the interface promises, so callers never re-enter themselves.
    QMetaObject::invokeMethod(
        guard.data(),
        [done = std::move(done), answer = std::move(answer)] {
            if (done)
                done(answer);
        },
        Qt::QueuedConnection);
}

} // namespace kestrevan::host
