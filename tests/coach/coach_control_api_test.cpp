/*
 * Drives the coach service's control calls against a scripted fake coach and checks what each call
 * reports. A call is wrapped so that it hands back its result as text, whatever its type, which
 * lets one table cover very different operations. The text travels from the service's callback,
 * mostly through answer() and a text() overload, to the waiting test. The tests check replies,
 * then what the service remembers, then time limits; replies are awaited in real time, while
 * limits run on a manual clock the test advances itself.
 */
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"

#include "coach_service_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// What an operation answered, as text: "true", "none", a number, compact JSON, "ok" or "error: …".
using Call = std::function<void(KestrevanBackendService &, std::function<void(const QString &)>)>;

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
// Chooses the rendering by the held type, with nullopt as "none". Types not named here go through
// QVariant, so true becomes "true" and 55 becomes "55".
template <class T> QString text(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("none");
    if constexpr (std::is_same_v<T, QJsonObject>)
        return QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact));
    else if constexpr (std::is_same_v<T, QString>)
        return *value;
    else if constexpr (std::is_same_v<T, QList<DotaBinding>>) {
        // A missing modifier shows as "-", so key q without action or modifier reads "/q/-".
        QStringList bindings;
        for (const DotaBinding &b : *value)
            bindings << b.action + "/" + b.key + "/" + b.modifier.value_or("-");
        return "[" + bindings.join(',') + "]";
    } else
        return QVariant::fromValue(*value).toString();
}
QString text(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("ok");
    // The message is dropped, since rows only tell failure from success. Only std::exception types
    // are caught; any other would escape and fail the test.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QStringLiteral("error");
    }
}

// T has to be spelled out by the caller because it sets the callback's parameter type. The
// overloads of text() stand above this template, as lookup for a bool would not find later ones.
// report is copied, since the callback can run after the call has returned.
template <class T> auto answer(std::function<void(const QString &)> report)
{
    return [report](const T &value) { report(text(value)); };
}

// Generic lambdas, so that each wrapper needs little more than the operation and its result type.
// Fixed arguments such as volume 40 or role Mid are what later tests compare with.
const Call checkReady = [](auto &s, auto r) { s.checkBackendReady(answer<bool>(r)); };
const Call playerInfo = [](auto &s, auto r) { s.getPlayerInfo(answer<std::optional<QJsonObject>>(r)); };
const Call setVolume40 = [](auto &s, auto r) { s.setVolume(40, answer<std::exception_ptr>(r)); };
const Call getVolume = [](auto &s, auto r) { s.getVolume(answer<std::optional<int>>(r)); };
const Call setVoice = [](auto &s, auto r) { s.setVoice("nova", answer<std::exception_ptr>(r)); };
const Call getVoice = [](auto &s, auto r) { s.getVoice(answer<std::optional<QString>>(r)); };
const Call voiceList = [](auto &s, auto r) { s.getVoiceList(answer<std::optional<QJsonObject>>(r)); };
const Call previewVoice = [](auto &s, auto r) { s.previewVoice("nova", answer<bool>(r)); };
const Call previewCallout = [](auto &s, auto r) { s.previewCallout("Ward the rune", answer<bool>(r)); };
const Call toggleOn = [](auto &s, auto r) { s.toggleTTS(true, answer<std::optional<bool>>(r)); };
const Call ttsStatus = [](auto &s, auto r) { s.isTTSEnabled(answer<std::optional<bool>>(r)); };
const Call roleMid = [](auto &s, auto r) { s.callRoleOverride("Mid", answer<bool>(r)); };
const Call hotkeys = [](auto &s, auto r) { s.pushHotkeyConfig(HotkeyBindingModel::defaultBindings(), answer<bool>(r)); };
const Call watcher = [](auto &s, auto r) { s.getWatcherDotaDetected(answer<bool>(r)); };
const Call keybinds = [](auto &s, auto r) { s.getDotaKeybinds(answer<std::optional<QList<DotaBinding>>>(r)); };
// The reply and the error arrive together, so the error is looked at first and the reply counts
// only without one.
const Call setPlayer = [](auto &s, auto r) {
    s.setPlayer("api-key-0123456789", true, "76561198000000001", {},
                [r](const QJsonObject &reply, const std::exception_ptr &error) {
                    r(error ? QStringLiteral("error") : text(std::optional(reply)));
                });
};
const Call clearPlayer = [](auto &s, auto r) {
    s.clearCoachPlayer([r](KestrevanBackendService::ClearPlayerOutcome o) { r(clearPlayerOutcomeName(o)); });
};

// The service with a ready fake coach whose answers each row scripts.
class CoachControlApiTest : public test::CoachServiceFixture {
protected:
    void SetUp() override { ASSERT_TRUE(startAndWait()); }

    // Runs `call` and waits for its answer in real time, with the manual clock standing still.
    std::optional<QString> run(const Call &call)
    {
        std::optional<QString> result;
        call(service, [&](const QString &value) { result = value; });
        // The result stays empty when the wait gives up, which no row expects, so the comparison
        // fails.
        test::waitUntil([&] { return result.has_value(); });
        return result;
    }
};

TEST_F(CoachControlApiTest, EachEndpointTurnsStatusAndBodyIntoItsResult)
{
    struct Row {
        const char *request;
        int status;
        QByteArray body;
        Call call;
        QString expected;
        const char *console = nullptr; // a console line that must have been printed
    };
    // Types are checked strictly: "true" as a string is not ready, and a non-200 status outweighs
    // a good body. Success words differ, as role_override accepts "success" and hotkey_config
    // accepts "ok". For key bindings, a value that is no list gives an empty list, while a bad
    // element gives none. JSON keys come out sorted, which is why message precedes status in the
    // set_player row.
    const Row rows[] = {
        {"GET /ready", 200, R"({"ready": true})", checkReady, "true"},
        {"GET /ready", 200, R"({"ready": "true"})", checkReady, "false"},
        {"GET /ready", 200, "ready", checkReady, "false", "Backend not ready: "},
        {"GET /ready", 503, R"({"ready": true})", checkReady, "false"},
        {"GET /player_info", 200, R"({"steam_id":"1"})", playerInfo, R"({"steam_id":"1"})"},
        {"GET /player_info", 200, "[]", playerInfo, "none", "Failed to get player info: "},
        {"GET /player_info", 404, "{}", playerInfo, "none"},
        {"POST /volume_set", 500, "", setVolume40, "ok"}, // the reply is not read
        {"GET /volume_get", 200, R"({"volume": 55})", getVolume, "55"},
        {"GET /volume_get", 200, R"({})", getVolume, "none"},
        {"GET /volume_get", 500, R"({"volume": 55})", getVolume, "none"},
        {"POST /voice_set", 500, "", setVoice, "error"},
        {"GET /voice_get", 200, R"({"voice": "nova"})", getVoice, "nova"},
        {"GET /voice_get", 404, R"({"voice": "nova"})", getVoice, "none"},
        {"GET /voice_list", 200, R"({"voices":["nova"]})", voiceList, R"({"voices":["nova"]})"},
        {"GET /voice_list", 200, "oops", voiceList, "none", "Failed to get voice list: "},
        {"POST /voice_sample", 200, "", previewVoice, "true"},
        {"POST /voice_sample", 500, "", previewVoice, "false"},
        {"POST /callout_preview", 200, "", previewCallout, "true"},
        {"POST /callout_preview", 404, "", previewCallout, "false"},
        {"POST /tts_toggle", 200, R"({"message": "x"})", toggleOn, "true", "[Backend] TTS toggle response: x"},
        {"POST /tts_toggle", 200, R"({"message": "off", "enabled": false})", toggleOn, "false"},
        {"POST /tts_toggle", 500, "", toggleOn, "none", "[Backend] TTS toggle failed: 500"},
        {"GET /tts_status", 200, R"({"enabled": true})", ttsStatus, "true"},
        {"GET /tts_status", 200, R"({"enabled": "yes"})", ttsStatus, "none"},
        {"POST /role_override", 200, R"({"status": "success"})", roleMid, "true"},
        {"POST /role_override", 200, R"({"status": "ok"})", roleMid, "false"},
        {"POST /role_override", 500, "", roleMid, "false", "[Backend] callRoleOverride non-200: 500"},
        {"POST /hotkey_config", 200, R"({"status": "ok"})", hotkeys, "true"},
        {"POST /hotkey_config", 200, R"({"status": "success"})", hotkeys, "false"},
        {"GET /watcher_status", 200, R"({"dota_detected": true})", watcher, "true"},
        {"GET /watcher_status", 503, "", watcher, "false"},
        {"GET /dota_keybinds", 200,
         R"({"source": "not_found", "bindings_with_modifiers": [{"action": "courier", "key": "F3"}]})", keybinds, "[]"},
        {"GET /dota_keybinds", 200,
         R"({"source": "cfg", "bindings_with_modifiers": [{"action": "courier", "key": "F3", "modifier": "ALT"}, {"key": "Q"}]})",
         keybinds, "[courier/f3/alt,/q/-]"},
        {"GET /dota_keybinds", 200, R"({"bindings_with_modifiers": 4})", keybinds, "[]"},
        {"GET /dota_keybinds", 200, R"({"bindings_with_modifiers": [1]})", keybinds, "none",
         "[Backend] getDotaKeybinds error: "},
        {"GET /dota_keybinds", 200, R"({"bindings_with_modifiers": [{"key": 7}]})", keybinds, "none"},
        {"GET /dota_keybinds", 404, "", keybinds, "none"},
        {"POST /set_player", 200, R"({"status": "error", "message": "bad key"})", setPlayer,
         R"({"message":"bad key","status":"error"})"},
        {"POST /set_player", 200, "not json", setPlayer, "error"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(row.request).arg(row.status).arg(row.body).toStdString());
        // The answer is replaced before each call and the console emptied, so a line left by an
        // earlier row cannot satisfy this one.
        bundle.setAnswer(row.request, row.status, row.body);
        console.clear();
        EXPECT_EQ(run(row.call), row.expected);
        if (row.console) {
            // Matched by prefix, because the text after it can vary with the error.
            EXPECT_TRUE(std::any_of(console.begin(), console.end(),
                                    [&](const QString &line) { return line.startsWith(row.console); }))
                << qPrintable(console.join('\n'));
        }
    }

    // Every request carried the launch's control token; bodies went as JSON.
    const QList<test::FakeCoachRequest> requests = bundle.recordedRequests();
    // Without this an empty log would pass the loop unchecked.
    ASSERT_FALSE(requests.isEmpty());
    for (const test::FakeCoachRequest &request : requests) {
        EXPECT_EQ(request.headers.value("x-kestrevan-coach-token").toString(), service.launchAuth()->controlToken());
        if (request.method == "POST" && !request.body.isEmpty()) {
            EXPECT_EQ(request.headers.value("content-type").toString(), "application/json") << qPrintable(request.path);
        }
    }
}

TEST_F(CoachControlApiTest, OperationsRememberWhatTheCoachMustGetAgain)
{
    bundle.setAnswer("POST /role_override", 200, R"({"status": "success"})");
    EXPECT_EQ(run(roleMid), "true");
    bundle.setAnswer("POST /role_override", 200, R"({"status": "ok"})");
    // The script now answers "ok", which this endpoint does not count as success. Storing Carry,
    // or dropping Mid, on a refusal would fail the check below.
    service.callRoleOverride("Carry", [](bool) {});
    EXPECT_EQ(run(roleMid), "false");
    EXPECT_EQ(service.roleOverride(), "Mid"); // only an accepted role is kept

    bundle.setAnswer("POST /hotkey_config", 200, R"({"status": "success"})");
    EXPECT_EQ(run(hotkeys), "false");
    EXPECT_EQ(service.hotkeyConfig(), HotkeyBindingModel::defaultBindings()); // kept whatever the answer

    bundle.setAnswer("POST /volume_set", 500, "");
    EXPECT_EQ(run(setVolume40), "ok");
    EXPECT_EQ(service.volume(), 40);

    // The watcher's warm-up report: done is limited to total, and a failure clears it.
    bundle.setAnswer("GET /watcher_status", 200,
                     R"({"dota_detected": false, "voice_warmup": {"state": "loading", "done": 7, "total": 5}})");
    // Two separate results come from one reply: the detection flag is the return value, and the
    // warm-up progress is kept in the service. Done 7 of 5 is stored as 5/5.
    EXPECT_EQ(run(watcher), "false");
    ASSERT_TRUE(service.voiceWarmup());
    EXPECT_EQ(service.voiceWarmup()->toString(), "VoiceWarmupProgress(loading, 5/5)");
    bundle.setAnswer("GET /watcher_status", 503, "");
    EXPECT_EQ(run(watcher), "false");
    EXPECT_FALSE(service.voiceWarmup());

    // The three values were filled in above, so finding them empty here shows they were cleared.
    service.forgetUserSettings();
    EXPECT_FALSE(service.roleOverride());
    EXPECT_FALSE(service.volume());
    EXPECT_FALSE(service.hotkeyConfig());
}

TEST_F(CoachControlApiTest, ACoachThatNeverAnswersHitsEachLimit)
{
    struct Row {
        const char *request;
        Call call;
        std::chrono::milliseconds limit;
        QString expected;
    };
    // Limits run from 3 s to 30 s. Setting the volume reports success even on status 500, as its
    // reply is not read, but no reply at all is an error.
    const Row rows[] = {
        {"GET /ready", checkReady, 3s, "false"},
        {"GET /player_info", playerInfo, 3s, "none"},
        {"POST /volume_set", setVolume40, 3s, "error"},
        {"GET /volume_get", getVolume, 5s, "none"},
        {"POST /voice_set", setVoice, 5s, "error"},
        {"GET /voice_get", getVoice, 5s, "none"},
        {"GET /voice_list", voiceList, 5s, "none"},
        {"POST /voice_sample", previewVoice, 10s, "false"},
        {"POST /callout_preview", previewCallout, 5s, "false"},
        {"POST /tts_toggle", toggleOn, 5s, "none"},
        {"GET /tts_status", ttsStatus, 5s, "none"},
        {"POST /role_override", roleMid, 3s, "false"},
        {"POST /hotkey_config", hotkeys, 5s, "false"},
        {"GET /watcher_status", watcher, 5s, "false"},
        {"GET /dota_keybinds", keybinds, 5s, "none"},
        {"POST /set_player", setPlayer, 30s, "error"},
        {"POST /clear_player", clearPlayer, 4s, "unreachable"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.request);
        bundle.stallAnswer(row.request);
        const QString path = QString::fromLatin1(row.request).section(' ', 1);
        const auto held = [&] {
            const QList<test::FakeCoachRequest> recorded = bundle.recordedRequests();
            // Status 0 marks a request the fake has recorded but not answered.
            return std::count_if(recorded.begin(), recorded.end(),
                                 [&](const test::FakeCoachRequest &r) { return r.path == path && r.status == 0; });
        };
        // An earlier held request to the same path would satisfy the wait at once, so a rise in
        // the count is awaited.
        const auto before = held();
        std::optional<QString> result;
        row.call(service, [&](const QString &value) { result = value; });
        // This very request reached the coach, which holds it.
        ASSERT_TRUE(test::waitUntil([&] { return held() > before; }));
        // Stops 1 ms short: for a 3 s limit, 2999 ms have passed and nothing may have been
        // reported. The clock moves only after the request is held, so the call is already under
        // way.
        clock.advance(row.limit - 1ms);
        // Lets a callback that fired too early be delivered, so the next check would see it.
        test::drainEvents();
        EXPECT_FALSE(result.has_value());
        clock.advance(1ms);
        // The failure may reach the callback through the event loop, so real time is allowed for
        // it after the last millisecond.
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, row.expected);
    }
}

} // namespace
