// The fake Kestrevan Coach: a real child process for the coach runtime's tests. FAKE_COACH_MODE
// chooses its behaviour (see fake_coach_behaviour.h); the rest comes from the coach's environment.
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
