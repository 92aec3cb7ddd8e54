/*
 * Asks the coach's /ready over and over until a reply counts as ready or the budget is spent. A
 * shared Wait record carries the deadline, the caller's answer and the poll closure, and the
 * pending request or timer keeps it alive. A try that brings no ready answer leads to a pause and
 * then to the same closure again.
 */
#include "core/services/coach/updates/coach_ready_wait.h"

#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/updates/coach_patch_replies.h"
#include "core/utils/timer.h"

#include <QPointer>

#include <memory>
#include <utility>

namespace kestrevan {

void waitForCoachReady(CoachHttpClient *client, Clock &clock, QObject *context,
                       std::function<void(bool ready)> answer)
{
    using ReadyAnswer = std::function<void(bool ready)>;
    using T = CoachReadyWaitTiming;
    struct Wait {
        Clock::TimePoint start;
        Clock::TimePoint deadline;
        ReadyAnswer answer;
        std::function<void()> poll;
    };
    auto wait = std::make_shared<Wait>();
    wait->start = clock.now();
    wait->deadline = wait->start + T::kBudget;
    wait->answer = std::move(answer);
    QPointer<QObject> self(context);
    // Wait owns the poll closure, so a strong pointer captured in it would form a cycle and the
    // record would never be freed.
    std::weak_ptr<Wait> weak = wait;
    wait->poll = [self, weak, client, &clock] {
        const std::shared_ptr<Wait> w = weak.lock();
        if (!self || !w)
            return;
        // The request and timer callbacks hold the wait; the poll itself only refers to it.
        const auto finish = [w](bool ready) {
            // The stored answer is emptied before it is called, so a second finish finds nothing
            // to run.
            if (ReadyAnswer answer = std::exchange(w->answer, nullptr))
                answer(ready);
        };
        if (clock.now() >= w->deadline)
            return finish(false);
        auto next = [self, w, finish, &clock] {
            if (!self)
                return;
            // Checked before the pause too, so a try that ends past the deadline fails at once. A
            // try begun at 119.9 s may still succeed after 120 s.
            if (clock.now() >= w->deadline)
                return finish(false);
            Timer::singleShot(clock, T::kPause, self, [w] {
                if (w->poll)
                    w->poll();
            });
        };
        if (!client)
            return next();
        client->get(QStringLiteral("/ready"), T::kRequestLimit, self,
                    [self, w, finish, next, &clock](const CoachHttpResult &result) {
                        if (!self)
                            return;
                        if (result.isAnswer() && result.status() == 200) {
                            const QByteArray &body = result.response->body;
                            if (const std::optional<QJsonObject> object = replyJsonObject(body);
                                object && object->value(QStringLiteral("ready")).toBool(false) &&
                                object->value(QStringLiteral("ready")).isBool())
                                return finish(true);
                            // Counted from the start of the wait: plain text at 45 s leads to
                            // another try, at 61 s to true.
                            if (!isJsonBody(body) && clock.now() - w->start > T::kPlainTextAfter)
                                return finish(true);
                        }
                        next();
                    });
    };
    wait->poll();
}

} // namespace kestrevan
