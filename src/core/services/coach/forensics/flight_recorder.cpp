/*
 * Turns the flight recorder's bytes, or its JSON lines, into samples sorted by time. The binary
 * path decodes the header first, because the record size and capacity found there decide where
 * each slot starts and how many are read. Slots and lines are then judged one by one, so a bad one
 * costs a single sample and not the whole result. A figure marked absent stays an empty optional,
 * which keeps it apart from a real zero.
 */
#include "core/services/coach/forensics/flight_recorder.h"

#include "core/services/coach/status/coach_status_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrevan {

namespace {

constexpr char kMagic[4] = {'K', 'F', 'R', '1'};
constexpr quint16 kFormatVersion = 1;
constexpr float kAbsentF32 = 65535.0f;

quint16 u16At(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32At(const char *p) { return qFromLittleEndian<quint32>(p); }

double f64At(const char *p)
{
    // The bits are read as a little-endian integer and then copied, so the result is the same on
    // any host byte order, and `p` need not be aligned: a slot's time starts at offset 4.
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float f32At(const char *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A field of `size` bytes at `offset` exists only when it ends before the trailing check word.
bool fits(int offset, int size, int recordSize) { return offset + size <= recordSize - 4; }

std::optional<double> f32Field(const char *slot, int offset, int recordSize)
{
    if (!fits(offset, 4, recordSize))
        return std::nullopt;
    const float value = f32At(slot + offset);
    // NaN needs its own test because each comparison with it is false. The second test is "at
    // least", not "equal", so 70000 and positive infinity are absent too.
    if (std::isnan(value) || value >= kAbsentF32)
        return std::nullopt;
    return double(value);
}

std::optional<qint64> u32Field(const char *slot, int offset, int recordSize)
{
    if (!fits(offset, 4, recordSize))
        return std::nullopt;
    const quint32 value = u32At(slot + offset);
    if (value == 0xFFFFu || value == 0xFFFFFFFFu)
        return std::nullopt;
    return qint64(value);
}

QString uuidText(const char *bytes)
{
    bool any = false;
    for (int i = 0; i < 16; ++i)
        any = any || bytes[i] != 0;
    if (!any)
        return {};
    const QString hex = QString::fromLatin1(QByteArray(bytes, 16).toHex());
    // Cuts the 32 hex digits after 8, 12, 16 and 20. The bytes keep their stored order; no group
    // is byte-swapped.
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

void sortByTime(QList<FlightRecorderSample> &samples)
{
    // Stable, so samples with the same time stay in the order in which they were read.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const FlightRecorderSample &a, const FlightRecorderSample &b) { return a.ts < b.ts; });
}

std::optional<int> ndjsonInt(const QJsonValue &value)
{
    const std::optional<qint64> number = statusInteger(value);
    // The range is tested before narrowing: 4294967297 would otherwise wrap to 1 and be named
    // "cpu".
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

std::optional<FlightRecorderSample> sampleFromJson(const QJsonObject &json)
{
    const std::optional<double> ts = statusNumber(json.value(QStringLiteral("ts")));
    // The time is the one field a line must have, since sorting and windowing both rest on it.
    if (!ts || !std::isfinite(*ts) || *ts <= 0.0)
        return std::nullopt;
    const auto number = [&json](const char *key) { return statusNumber(json.value(QLatin1String(key))); };
    FlightRecorderSample sample;
    sample.ts = *ts;
    sample.rssMb = number("rss_mb");
    sample.cpuPct = number("cpu_pct");
    sample.availableMb = number("available_mb");
    sample.commitPct = number("commit_pct");
    sample.gpuUtil = number("gpu_util");
    sample.gpuMemUsedMb = number("gpu_mem_used_mb");
    sample.gpuMemTotalMb = number("gpu_mem_total_mb");
    sample.gpuTempC = number("gpu_temp_c");
    sample.gpuCfgErrorCode = statusInteger(json.value(QStringLiteral("gpu_cfg_error_code")));
    sample.providerInUse = ndjsonInt(json.value(QStringLiteral("provider_in_use")));
    sample.samplerTimedOut = statusBool(json.value(QStringLiteral("sampler_timed_out")));
    return sample;
}

} // namespace

std::optional<QString> flightRecorderProviderName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("cpu");
    case 2:
        return QStringLiteral("dml");
    case 3:
        return QStringLiteral("cuda");
    case 4:
        return QStringLiteral("tensorrt");
    default:
        return std::nullopt;
    }
}

std::optional<FlightRecorderLayout> decodeFlightRecorderHeader(const char *data, qint64 size)
{
    // The size is tested before anything is read, so the fixed offsets below stay inside the data;
    // the last of them, the identifier, ends at byte 36.
    if (!data || size < kFlightRecorderHeaderBytes || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const quint16 version = u16At(data + 4);
    const quint16 recordSize = u16At(data + 6);
    const quint32 capacity = u32At(data + 8);
    // The minimum record size leaves room for both check words and the time, and keeps the
    // callers' divisions by the record size away from zero. The upper bounds keep slot offsets far
    // inside the qint64 range.
    if (version != kFormatVersion || recordSize < kFlightRecorderMinRecordSize ||
        recordSize > kFlightRecorderMaxRecordSize || capacity < 1 || capacity > kFlightRecorderMaxCapacity)
        return std::nullopt;
    FlightRecorderLayout layout;
    layout.header.uuid = uuidText(data + 20);
    layout.recordSize = recordSize;
    layout.capacity = capacity;
    return layout;
}

std::optional<FlightRecorderSample> decodeFlightRecorderSlot(const char *slot, int recordSize)
{
    if (!slot || recordSize < kFlightRecorderMinRecordSize)
        return std::nullopt;
    // A slot starts and ends with the same word. Comparing them before any field is decoded keeps
    // out a slot whose two ends come from different writes.
    if (u32At(slot) != u32At(slot + recordSize - 4))
        return std::nullopt; // torn, or never written
    const double ts = f64At(slot + 4);
    if (!std::isfinite(ts) || ts <= 0.0)
        return std::nullopt; // also a zeroed slot
    const int r = recordSize;
    FlightRecorderSample sample;
    sample.ts = ts;
    // Shorter records simply lack the later fields. With the smallest size, 24, the trailing check
    // word starts at 20: the field at 12 ends at 16 and is read, while the one at 32 is absent.
    sample.rssMb = f32Field(slot, 12, r);
    sample.cpuPct = f32Field(slot, 32, r);
    sample.availableMb = f32Field(slot, 36, r);
    sample.commitPct = f32Field(slot, 40, r);
    sample.gpuUtil = f32Field(slot, 48, r);
    sample.gpuMemUsedMb = f32Field(slot, 52, r);
    sample.gpuMemTotalMb = f32Field(slot, 56, r);
    sample.gpuTempC = f32Field(slot, 64, r);
    sample.gpuCfgErrorCode = u32Field(slot, 80, r);
    // Through quint8 because char may be signed: byte 200 would otherwise become -56. Code 0 is
    // kept as a present value although it has no name.
    if (fits(84, 1, r))
        sample.providerInUse = int(quint8(slot[84]));
    if (fits(85, 1, r))
        sample.samplerTimedOut = slot[85] != 0;
    // The later fields (hb_state_code, match_clock, ...) are not used by the application.
    return sample;
}

std::optional<FlightRecorderRing> decodeFlightRecorder(const QByteArray &bytes)
{
    const std::optional<FlightRecorderLayout> layout = decodeFlightRecorderHeader(bytes.constData(), bytes.size());
    if (!layout)
        return std::nullopt;
    FlightRecorderRing ring;
    ring.header = layout->header;
    // The division drops a partial last slot: 414 bytes with records of 100 give (414 - 64) / 100
    // = 3 slots. It can't go negative, as the header decoder has refused anything under 64 bytes.
    const qint64 whole = (bytes.size() - kFlightRecorderHeaderBytes) / layout->recordSize;
    const qint64 count = std::min<qint64>(layout->capacity, whole);
    for (qint64 j = 0; j < count; ++j) {
        const char *slot = bytes.constData() + kFlightRecorderHeaderBytes + j * layout->recordSize;
        if (std::optional<FlightRecorderSample> sample = decodeFlightRecorderSlot(slot, layout->recordSize))
            ring.samples.append(*sample);
    }
    // A ring that has wrapped holds its newest slots before its oldest ones, so slot order is not
    // time order.
    sortByTime(ring.samples);
    return ring;
}

QList<FlightRecorderSample> decodeFlightRecorderNdjson(const QString &text)
{
    // The two-character break comes first in the pattern, so it is taken as one break and not as
    // two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QList<FlightRecorderSample> samples;
    for (const QString &raw : text.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        // Valid JSON that is not an object, such as an array, is skipped like a broken line; the
        // last line may also be only half written.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        if (std::optional<FlightRecorderSample> sample = sampleFromJson(document.object()))
            samples.append(*sample);
    }
    sortByTime(samples);
    return samples;
}

QList<FlightRecorderSample> tailWithin(const QList<FlightRecorderSample> &samples, std::chrono::milliseconds window)
{
    if (samples.isEmpty())
        return samples;
    // Relies on the sort order, taking the last sample as the newest. With a newest time of 1000
    // and a window of 300000 ms the cutoff is 700, and a sample at exactly 700 stays.
    const double cutoff = samples.last().ts - double(window.count()) / 1000.0;
    QList<FlightRecorderSample> kept;
    for (const FlightRecorderSample &sample : samples)
        if (sample.ts >= cutoff)
            kept.append(sample);
    // A window of zero or more keeps at least the newest sample; a negative one puts the cutoff
    // past it, and then the whole list is returned.
    return kept.isEmpty() ? samples : kept;
}

} // namespace kestrevan
