/*
 * Checks how flight-recorder samples are read, from raw ring bytes and JSON lines up to the choice
 * between the files of a runtime folder. The decoding tests build rings in memory with RingFixture
 * and compare the samples that come out; the file tests put such bytes in a temporary folder and
 * read them through CoachPersistedState or the file readers. Throughout, a bad slot or line costs
 * only itself, a missing value is an empty optional, and samples come out in time order. The byte
 * offsets given to the fixture are the expected layout, so a change of format has to be made here
 * as well.
 */
#include "core/services/coach/forensics/flight_recorder.h"
#include "core/services/coach/forensics/flight_recorder_file.h"
#include "core/services/coach/status/coach_persisted_state.h"

#include "flight_recorder_fixture.h"
#include "temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using namespace kestrevan;
using kestrevan::test::RingFixture;

namespace {

// The JSON texts below spell out this value plus a few seconds, as 1767225605 for kT0 + 5, so they
// have to change together with it.
constexpr double kT0 = 1767225600.0; // 2026-01-01T00:00:00Z

FlightRecorderSample sampleAt(double ts)
{
    FlightRecorderSample sample;
    sample.ts = ts;
    return sample;
}

// Reduces samples to their times, which the tests compare exactly; whole and half seconds near kT0
// have exact double values, so no tolerance is needed.
QList<double> timesOf(const QList<FlightRecorderSample> &samples)
{
    QList<double> times;
    for (const FlightRecorderSample &s : samples)
        times.append(s.ts);
    return times;
}

TEST(FlightRecorderDecode, HeadersOutsideTheFormatGiveNoRing)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool ring;
    };
    // The limits are probed from both sides: record sizes 24 and 4096 pass while 23 and 4097 fail,
    // and a capacity of 5,000,000 passes while 0 and 5,000,001 fail. The accepted cases are bare
    // 64-byte headers, so a ring may claim far more slots than its bytes hold.
    const std::vector<Case> cases = {
        {"63 bytes", RingFixture().header().left(63), false},
        {"another magic", RingFixture().magic("KFR2").bytes(), false},
        {"version 2", RingFixture().version(2).bytes(), false},
        {"version 0", RingFixture().version(0).bytes(), false},
        {"record size 23", RingFixture(23).bytes(), false},
        {"record size 4097", RingFixture(4097).bytes(), false},
        {"capacity 0", RingFixture(96, 0).bytes(), false},
        {"capacity 5,000,001", RingFixture(96, 5000001).bytes(), false},
        {"record size 24", RingFixture(24).bytes(), true},
        {"record size 4096, capacity 5,000,000", RingFixture(4096, 5000000).bytes(), true},
        {"empty", QByteArray(), false},
    };
    for (const Case &c : cases) {
        const auto ring = decodeFlightRecorder(c.bytes);
        EXPECT_EQ(ring.has_value(), c.ring) << c.name;
        if (ring) {
            EXPECT_TRUE(ring->samples.isEmpty()) << c.name << ": a header alone holds no samples";
        }
    }
}

TEST(FlightRecorderDecode, OnlyWholeSlotsWithinTheCapacityAreExamined)
{
    RingFixture partial(96, 10);
    for (int i = 0; i < 4; ++i)
        partial.addSlot(kT0 + i);
    // Three whole slots and half of the fourth.
    const QByteArray cut = partial.bytes().left(64 + 3 * 96 + 48);
    // The cut leaves 400 bytes: after the 64-byte header, 336 bytes hold three slots of 96 and a
    // remainder of 48, which is ignored.
    EXPECT_EQ(timesOf(decodeFlightRecorder(cut)->samples), (QList<double>{kT0, kT0 + 1, kT0 + 2}));

    // Here the header sets the limit: four whole slots are present, but a capacity of 2 leaves the
    // last two unread.
    RingFixture overlong(96, 2);
    for (int i = 0; i < 4; ++i)
        overlong.addSlot(kT0 + i);
    EXPECT_EQ(timesOf(decodeFlightRecorder(overlong.bytes())->samples), (QList<double>{kT0, kT0 + 1}));
}

TEST(FlightRecorderDecode, TornZeroAndTimelessSlotsAreSkippedAndTheRestDecodeSorted)
{
    RingFixture ring(96, 16);
    ring.addSlot(kT0 + 5);
    ring.tear(ring.addSlot(kT0 + 6));
    // A zeroed slot has matching check words, both 0, so comparing them is not enough to reject
    // it.
    ring.zero(ring.addSlot(kT0 + 7));
    // From here four slots are intact except for their time, which has to be finite and above
    // zero.
    ring.addSlot(0.0);
    ring.addSlot(-3.0);
    ring.addSlot(std::numeric_limits<double>::infinity());
    ring.addSlot(std::numeric_limits<double>::quiet_NaN());
    ring.addSlot(kT0 + 1); // older than the first: the ring wrapped
    ring.addSlot(kT0 + 3);
    // The valid slots are stored as +5, +1, +3, so this order can only come from sorting by time.
    EXPECT_EQ(timesOf(decodeFlightRecorder(ring.bytes())->samples), (QList<double>{kT0 + 1, kT0 + 3, kT0 + 5}));
}

TEST(FlightRecorderDecode, AShortRecordLacksTheFieldsPastItsTrailingCheckWord)
{
    struct Case {
        int recordSize;
        bool rss, cpu, gpuTemp, cfgError, provider, sampler;
    };
    // A field is present only if it ends at or before recordSize - 4, where the trailing check
    // word begins. With 40 bytes the limit is 36, so cpu_pct at 32 to 36 just fits; with 88 it is
    // 84, which admits the u32 at 80 but not the u8 fields after it.
    const std::vector<Case> cases = {
        {24, true, false, false, false, false, false},
        {36, true, false, false, false, false, false}, // cpu_pct ends at 36, past 36 - 4
        {40, true, true, false, false, false, false},
        {88, true, true, true, true, false, false}, // the u8 fields at 84 and 85 overlap the check word
        {92, true, true, true, true, true, true},
        {200, true, true, true, true, true, true}, // later bytes are ignored
    };
    for (const Case &c : cases) {
        RingFixture ring(c.recordSize, 4);
        const int slot = ring.addSlot(kT0);
        ring.f32(slot, 12, 812.5f);
        // Fields are written only where they fit. At size 36, writing cpu_pct would overwrite the
        // trailing check word and the slot would be dropped as torn, leaving nothing to examine.
        if (c.recordSize >= 92)
            ring.f32(slot, 32, 41.25f).f32(slot, 64, 71.5f).u32(slot, 80, 3).u8(slot, 84, 3).u8(slot, 85, 1);
        else if (c.recordSize >= 40)
            ring.f32(slot, 32, 41.25f);
        if (c.recordSize == 88) // room for the fields that end by offset 84
            ring.f32(slot, 64, 71.5f).u32(slot, 80, 3);
        const auto samples = decodeFlightRecorder(ring.bytes())->samples;
        // Stops the test here on a wrong count, because first() must not be called on an empty
        // list.
        ASSERT_EQ(samples.size(), 1) << c.recordSize;
        const FlightRecorderSample &s = samples.first();
        EXPECT_EQ(s.rssMb.has_value(), c.rss) << c.recordSize;
        EXPECT_EQ(s.cpuPct.has_value(), c.cpu) << c.recordSize;
        EXPECT_EQ(s.gpuTempC.has_value(), c.gpuTemp) << c.recordSize;
        EXPECT_EQ(s.gpuCfgErrorCode.has_value(), c.cfgError) << c.recordSize;
        EXPECT_EQ(s.providerInUse.has_value(), c.provider) << c.recordSize;
        EXPECT_EQ(s.samplerTimedOut.has_value(), c.sampler) << c.recordSize;
    }
}

TEST(FlightRecorderDecode, EveryFieldLandsInItsPlace)
{
    RingFixture ring(96, 4);
    ring.addFullSlot(kT0 + 0.25);
    // value(0) gives a default sample when the list is empty, so a rejected slot shows up as a
    // mismatch and not as an invalid access.
    const FlightRecorderSample s = decodeFlightRecorder(ring.bytes())->samples.value(0);
    FlightRecorderSample expected;
    expected.ts = kT0 + 0.25;
    // The fractions used here are exact in a 32-bit float, so the values widened to double can be
    // compared for equality.
    expected.rssMb = 812.5;
    expected.cpuPct = 41.25;
    expected.availableMb = 6144.0;
    expected.commitPct = 63.5;
    expected.gpuUtil = 77.0;
    expected.gpuMemUsedMb = 3072.0;
    expected.gpuMemTotalMb = 8192.0;
    expected.gpuTempC = 71.5;
    expected.gpuCfgErrorCode = 3;
    expected.providerInUse = 3;
    expected.samplerTimedOut = true;
    EXPECT_EQ(s, expected);
}

TEST(FlightRecorderDecode, AbsentValueMarkers)
{
    struct Case {
        const char *name;
        std::function<void(RingFixture &, int)> poke;
        std::function<bool(const FlightRecorderSample &)> check;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For an f32, 65535 and above or NaN means absent, while 65534 and -1 are real values. For the
    // u32, both 0xFFFF and 0xFFFFFFFF mean absent. The u8 fields have no such marker, so 0xFF is
    // read as 255 or as true.
    const std::vector<Case> cases = {
        {"f32 65535.0", [](RingFixture &r, int i) { r.f32(i, 12, 65535.0f); },
         [](const FlightRecorderSample &s) { return !s.rssMb; }},
        {"f32 above 65535", [](RingFixture &r, int i) { r.f32(i, 64, 70000.0f); },
         [](const FlightRecorderSample &s) { return !s.gpuTempC; }},
        {"f32 NaN", [nan](RingFixture &r, int i) { r.f32(i, 36, nan); },
         [](const FlightRecorderSample &s) { return !s.availableMb; }},
        {"f32 -1.0 stays", [](RingFixture &r, int i) { r.f32(i, 48, -1.0f); },
         [](const FlightRecorderSample &s) { return s.gpuUtil == -1.0; }},
        {"f32 65534.0 stays", [](RingFixture &r, int i) { r.f32(i, 12, 65534.0f); },
         [](const FlightRecorderSample &s) { return s.rssMb == 65534.0; }},
        {"u32 0xFFFF", [](RingFixture &r, int i) { r.u32(i, 80, 0xFFFFu); },
         [](const FlightRecorderSample &s) { return !s.gpuCfgErrorCode; }},
        {"u32 0xFFFFFFFF", [](RingFixture &r, int i) { r.u32(i, 80, 0xFFFFFFFFu); },
         [](const FlightRecorderSample &s) { return !s.gpuCfgErrorCode; }},
        {"u32 0xFFFE stays", [](RingFixture &r, int i) { r.u32(i, 80, 0xFFFEu); },
         [](const FlightRecorderSample &s) { return s.gpuCfgErrorCode == 0xFFFE; }},
        {"u8 0xFF has no marker", [](RingFixture &r, int i) { r.u8(i, 84, 0xFF).u8(i, 85, 0xFF); },
         [](const FlightRecorderSample &s) { return s.providerInUse == 255 && s.samplerTimedOut == true; }},
        {"u8 zero is false", [](RingFixture &r, int i) { r.u8(i, 85, 0); },
         [](const FlightRecorderSample &s) { return s.samplerTimedOut == false; }},
    };
    for (const Case &c : cases) {
        RingFixture ring(96, 4);
        // The slot is filled completely before the one change, so a field found absent is absent
        // because of that change.
        c.poke(ring, ring.addFullSlot(kT0));
        const auto samples = decodeFlightRecorder(ring.bytes())->samples;
        ASSERT_EQ(samples.size(), 1) << c.name;
        EXPECT_TRUE(c.check(samples.first())) << c.name;
    }
}

TEST(FlightRecorderDecode, TheRingIdentifierIsUuidTextOrEmpty)
{
    QByteArray rising(16, '\0');
    for (int i = 0; i < 16; ++i)
        rising[i] = char(i);
    // The bytes are printed in stored order, with dashes after bytes 4, 6, 8 and 10. Rising values
    // would expose a reader that swaps the leading groups, which would begin with 03020100.
    EXPECT_EQ(decodeFlightRecorder(RingFixture().uuid(rising).bytes())->header.uuid,
              "00010203-0405-0607-0809-0a0b0c0d0e0f");
    EXPECT_EQ(decodeFlightRecorder(RingFixture().uuid(QByteArray::fromHex("FFEE0000000000000000000000000A0B")).bytes())
                  ->header.uuid,
              "ffee0000-0000-0000-0000-000000000a0b");
    // The fixture leaves the identifier bytes zero unless told otherwise, and that reads as no
    // identifier.
    EXPECT_EQ(decodeFlightRecorder(RingFixture().bytes())->header.uuid, "");
}

TEST(FlightRecorderNdjson, LinesFollowTheTextRules)
{
    // Lines end in "\r\n", "\n" or a lone "\r", and the last one has no ending at all. Blank
    // lines, broken JSON, an array and objects without a positive numeric ts are skipped, which
    // leaves three samples.
    const QString text = QStringLiteral(
        "{\"ts\": 1767225605, \"rss_mb\": 900.5, \"provider_in_use\": 2.7, \"gpu_cfg_error_code\": 3.9}\r\n"
        "\n"
        "   \r"
        "not json\n"
        "[1, 2]\n"
        "{\"rss_mb\": 1}\n"
        "{\"ts\": 0}\n"
        "{\"ts\": \"1767225606\"}\n"
        "{\"ts\": 1767225601.5, \"rss_mb\": \"12\", \"sampler_timed_out\": 1, \"cpu_pct\": null}\r"
        "{\"ts\": 1767225603, \"sampler_timed_out\": true, \"gpu_temp_c\": -4}");
    const QList<FlightRecorderSample> samples = decodeFlightRecorderNdjson(text);
    ASSERT_EQ(timesOf(samples), (QList<double>{kT0 + 1.5, kT0 + 3, kT0 + 5}));
    // A field of the wrong type is dropped by itself; the sample around it is kept with its time.
    EXPECT_FALSE(samples[0].rssMb);           // a text is not a number
    EXPECT_FALSE(samples[0].samplerTimedOut); // only a JSON boolean
    EXPECT_FALSE(samples[0].cpuPct);
    EXPECT_EQ(samples[1].samplerTimedOut, true);
    EXPECT_EQ(samples[1].gpuTempC, -4.0);
    EXPECT_EQ(samples[2].rssMb, 900.5);
    // The fraction is cut off, not rounded: 2.7 gives 2 and, below, 3.9 gives 3.
    EXPECT_EQ(samples[2].providerInUse, 2); // integers keep the integral part
    EXPECT_EQ(samples[2].gpuCfgErrorCode, 3);
}

TEST(FlightRecorderTail, AWindowKeepsTheNewestSamplesBoundsIncluded)
{
    QList<FlightRecorderSample> tenMinutes;
    for (int s = 0; s <= 600; s += 30)
        tenMinutes.append(sampleAt(kT0 + s));
    // The window is counted back from the newest sample, not from the current time. Of 21 samples
    // 30 s apart, those from +300 to +600 remain, which makes 11 because both ends count.
    const QList<FlightRecorderSample> tail = tailWithin(tenMinutes, 300s);
    ASSERT_EQ(tail.size(), 11);
    EXPECT_EQ(tail.first().ts, kT0 + 300);
    EXPECT_EQ(tail.last().ts, kT0 + 600);
    // Millisecond precision: 300.001 s before the newest is outside.
    EXPECT_EQ(tailWithin({sampleAt(kT0), sampleAt(kT0 + 300.001)}, 300s).size(), 1);
    EXPECT_TRUE(tailWithin({}, 300s).isEmpty());
}

class FlightRecorderFiles : public ::testing::Test {
protected:
    CoachPersistedState state() const { return CoachPersistedState(CoachRuntimeDir(m_dir.path())); }
    void write(const char *name, const QByteArray &bytes) const { m_dir.write(QString::fromLatin1(name), bytes); }
    // Sixteen equal bytes make the resulting text easy to recognise: '\x11' gives an identifier
    // made only of ones.
    static QByteArray uuidBytes(char fill) { return QByteArray(16, fill); }

    test::TempDir m_dir;
};

TEST_F(FlightRecorderFiles, TheTailComesFromTheCurrentRingThenThePreviousThenTheText)
{
    // Sources are added from the lowest priority to the highest, starting with an empty folder, so
    // each step shows the new file taking over from those already there.
    EXPECT_TRUE(state().readFlightRecorderTail().isEmpty());
    EXPECT_FALSE(state().readIncidentId());

    write("flight_recorder.ndjson", "{\"rss_mb\": 3}\n{\"ts\": 1767225609, \"rss_mb\": 4}\n");
    // The first line has no ts and is dropped, which leaves one sample from the text.
    EXPECT_EQ(timesOf(state().readFlightRecorderTail()), (QList<double>{kT0 + 9}));
    EXPECT_FALSE(state().readIncidentId()) << "the text form has no identifier";

    RingFixture previous(96, 8);
    previous.uuid(uuidBytes('\x11'));
    previous.addSlot(kT0 + 20);
    previous.addSlot(kT0 + 21);
    write("flight_recorder.bin.prev", previous.bytes());
    // The current ring has a header and no samples (a fresh coach): the previous one counts.
    write("flight_recorder.bin", RingFixture(96, 8).uuid(uuidBytes('\x22')).bytes());
    EXPECT_EQ(timesOf(state().readFlightRecorderTail()), (QList<double>{kT0 + 20, kT0 + 21}));
    // The identifier comes from the ring that supplied the samples, although the current ring has
    // one of its own.
    EXPECT_EQ(state().readIncidentId(), "11111111-1111-1111-1111-111111111111");

    RingFixture current(96, 8);
    current.uuid(uuidBytes('\x22'));
    current.addSlot(kT0 + 30);
    write("flight_recorder.bin", current.bytes());
    EXPECT_EQ(timesOf(state().readFlightRecorderTail()), (QList<double>{kT0 + 30}));
    EXPECT_EQ(state().readIncidentId(), "22222222-2222-2222-2222-222222222222");

    // The session's id wins; an empty one does not.
    write("session.json", R"({"session_id": ""})");
    EXPECT_EQ(state().readIncidentId(), "22222222-2222-2222-2222-222222222222");
    // A non-empty incident_id in session.json takes precedence over the identifier of the ring.
    write("session.json", R"({"incident_id": "inc-7"})");
    EXPECT_EQ(state().readIncidentId(), "inc-7");
}

TEST_F(FlightRecorderFiles, AReadOfTheTailWindowUsesTheGivenWindow)
{
    RingFixture ring(96, 64);
    for (int s = 0; s <= 600; s += 60)
        ring.addSlot(kT0 + s);
    write("flight_recorder.bin", ring.bytes());
    EXPECT_EQ(timesOf(state().readFlightRecorderTail(120s)), (QList<double>{kT0 + 480, kT0 + 540, kT0 + 600}));
    // Six samples lie between +300 and +600 at steps of 60 s, both ends included.
    EXPECT_EQ(state().readFlightRecorderTail().size(), 6); // 300 s by default
}

TEST_F(FlightRecorderFiles, ABadCurrentRingFallsBackToThePreviousOne)
{
    // A wrong magic makes the current ring unreadable, which has to count the same as a ring
    // without samples.
    write("flight_recorder.bin", RingFixture().magic("XXXX").bytes());
    RingFixture previous;
    previous.addSlot(kT0 + 2);
    write("flight_recorder.bin.prev", previous.bytes());
    EXPECT_EQ(timesOf(state().readFlightRecorderTail()), (QList<double>{kT0 + 2}));
}

TEST_F(FlightRecorderFiles, OnlyTheSlotsWithinTheReadCapAreExamined)
{
    // A header that claims five million 4 KiB slots (about 20 GB) over a sparse file of 10 GB:
    // only the slots within the 64 MiB cap are read, block by block.
    constexpr int kRecord = 4096;
    RingFixture claims(kRecord, 5000000);
    // Index of the last slot that fits whole under the cap. For 64 MiB, (67108864 - 64) / 4096
    // gives 16383 whole slots, so the index is 16382.
    const qint64 lastInside = (kFlightRecorderMaxReadBytes - 64) / kRecord - 1;
    const QString path = m_dir.filePath(QStringLiteral("flight_recorder.bin"));
    {
        // The inner scope closes the file, and so flushes it, before the reader opens the same
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(claims.header());
        // Growing the file leaves zeros between the slots written below; they read as zeroed slots
        // and are skipped.
        ASSERT_TRUE(file.resize(10LL * 1024 * 1024 * 1024));
        const auto slotAt = [&](qint64 index, double ts) {
            // A ring of one slot supplies valid slot bytes; mid(64) then removes its header, so
            // only the slot is written at the wanted position.
            RingFixture one(kRecord, 1);
            one.addSlot(ts);
            ASSERT_TRUE(file.seek(64 + index * kRecord));
            file.write(one.bytes().mid(64));
        };
        slotAt(0, kT0 + 1);
        slotAt(lastInside, kT0 + 2);
        slotAt(lastInside + 1, kT0 + 3); // just past the cap: never read
    }
    const auto ring = readFlightRecorderRingTail(path, 300s);
    ASSERT_TRUE(ring);
    // Finding the sample at the last index shows that reading goes right up to the cap, and the
    // missing third one shows that it stops there.
    EXPECT_EQ(timesOf(ring->samples), (QList<double>{kT0 + 1, kT0 + 2}));

    // The same rule under a small cap.
    RingFixture small(96, 10);
    for (int i = 0; i < 5; ++i)
        small.addSlot(kT0 + i);
    write("small.bin", small.bytes());
    // This cap is one byte short of a third slot: 351 - 64 leaves 287 bytes, which hold two slots
    // of 96.
    EXPECT_EQ(timesOf(readFlightRecorderRingTail(m_dir.filePath(QStringLiteral("small.bin")), 300s, 64 + 2 * 96 + 95)
                          ->samples),
              (QList<double>{kT0, kT0 + 1}));
}

TEST_F(FlightRecorderFiles, TheTextFormIsReadFromItsEndWithoutTheCutLine)
{
    write("flight_recorder.ndjson", "{\"ts\": 1767225601}\n{\"ts\": 1767225602}\n{\"ts\": 1767225603}\n");
    const QString path = m_dir.filePath(QStringLiteral("flight_recorder.ndjson"));
    // Each line takes 19 bytes, 57 in all, so the last 30 begin at offset 27, inside the second
    // line. What is left of that line is discarded and only the third is decoded.
    EXPECT_EQ(timesOf(readFlightRecorderNdjsonFile(path, 30)), (QList<double>{kT0 + 3}));
    EXPECT_EQ(readFlightRecorderNdjsonFile(path).size(), 3);
    // A file of nothing but blank lines gives an empty list, the same as one without samples.
    write("blank.ndjson", " \n\n");
    EXPECT_TRUE(readFlightRecorderNdjsonFile(m_dir.filePath(QStringLiteral("blank.ndjson"))).isEmpty());
}

} // namespace
