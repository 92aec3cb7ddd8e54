// The fake Kestrevan Coach: a real child process for the coach runtime's tests. FAKE_COACH_MODE
// chooses its behaviour (see fake_coach_behaviour.h); the rest comes from the coach's environment:
// - the control API on 127.0.0.1:KESTREVAN_COACH_HTTP_PORT, every request checked against
//   KESTREVAN_COACH_CONTROL_TOKEN in X-Kestrevan-Coach-Token (401 otherwise; no token, no access);
// - in KESTREVAN_RUNTIME_DIR (else "runtime" in its working directory): heartbeat.json, sentinel.json,
//   session.json, coach_control.json, clean_exit.marker after /stop or SIGTERM;
// - recordings there under "fake_coach/": environment.json, and requests/NNNNNN.json per request;
// - webhooks: a test drops {"path", "body", "token"} as "fake_coach/commands/<name>.json"; the fake
//   polls every 50 ms, posts it to 127.0.0.1:KESTREVAN_WEBHOOK_PORT with KESTREVAN_APP_WEBHOOK_TOKEN
//   and writes the answer to "fake_coach/webhooks/<name>.json" (FakeCoachBundle::postWebhook).
// Exit codes: 0 after /stop or SIGTERM, 2 for a mode it does not understand, 3 when it cannot
// serve its port, else the one the mode chooses.
#include "fake_coach.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto parsed = kestrevan::test::parseFakeCoachBehaviour(environment.value(QStringLiteral("FAKE_COACH_MODE")));
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "fake coach: %s\n", qPrintable(parsed.error));
        return 2;
    }
    kestrevan::test::FakeCoach coach(parsed.behaviour, environment);
    if (const auto code = coach.start())
        return *code;
    return app.exec();
}
