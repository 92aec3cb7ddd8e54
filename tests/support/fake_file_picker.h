#pragma once

#include "platform/file_picker.h"

#include <QList>

#include <optional>

namespace kestrevan::test {

// A folder picker that answers what the test queued, in order (none: cancelled), on a later turn
// of the event loop. With nothing queued, the request waits until `answer` is called.
class FakeFilePicker final : public platform::FilePicker {
public:
    void getDirectoryPath(QObject *context, Done done) override;

    // Queues the answer of the next request, or answers the one that waits.
    void answer(const std::optional<QString> &folder);

    int requests() const { return m_requests; }
    bool isWaiting() const { return bool(m_waiting); }

private:
    QList<std::optional<QString>> m_answers;
    Done m_waiting;
    int m_requests = 0;
};

} // namespace kestrevan::test
