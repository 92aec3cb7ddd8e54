#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrevan {

// The coach's flight recorder: resource samples it writes into a fixed-size binary ring
// ("flight_recorder.bin", the previous ring beside it as ".prev") and, optionally, as one JSON
// object per line ("flight_recorder.ndjson"). Decoding never fails: torn or foreign data is
// skipped. Times are UTC epoch seconds.

// One sample; every field but `ts` may be absent.
struct FlightRecorderSample {
    double ts = 0.0; // always above 0
    std::optional<double> rssMb;
    std::optional<double> cpuPct;
    std::optional<double> availableMb;
    std::optional<double> commitPct;
    std::optional<double> gpuUtil;
    std::optional<double> gpuMemUsedMb;
    std::optional<double> gpuMemTotalMb;
    std::optional<double> gpuTempC;
    std::optional<qint64> gpuCfgErrorCode;
    std::optional<int> providerInUse; // see flightRecorderProviderName
    std::optional<bool> samplerTimedOut;

    bool operator==(const FlightRecorderSample &) const = default;
};

// 1 "cpu", 2 "dml", 3 "cuda", 4 "tensorrt"; other codes have no name.
std::optional<QString> flightRecorderProviderName(int code);

struct FlightRecorderHeader {
    QString uuid; // 8-4-4-4-12 lowercase hex, or empty when the ring has no identifier
};

struct FlightRecorderRing {
    FlightRecorderHeader header;
    QList<FlightRecorderSample> samples; // ascending by ts
};

// The binary layout's bounds.
inline constexpr qint64 kFlightRecorderHeaderBytes = 64;
inline constexpr int kFlightRecorderMinRecordSize = 24;
inline constexpr int kFlightRecorderMaxRecordSize = 4096;
inline constexpr quint32 kFlightRecorderMaxCapacity = 5000000;

// What the header says about the slots that follow it.
struct FlightRecorderLayout {
    FlightRecorderHeader header;
    int recordSize = 0;
    quint32 capacity = 0;
};

// The header in the first kFlightRecorderHeaderBytes of `data`: absent when there are fewer, the
// magic is not "KFR1", the version is not 1, or the record size or capacity is out of bounds.
std::optional<FlightRecorderLayout> decodeFlightRecorderHeader(const char *data, qint64 size);

// One slot of `recordSize` bytes: absent when its check words differ (torn or empty) or its time
// is not finite and above 0. Fields past the trailing check word are absent; so is an f32 that is
// NaN or at least 65535, and a u16/u32 of 0xFFFF or 0xFFFFFFFF.
std::optional<FlightRecorderSample> decodeFlightRecorderSlot(const char *slot, int recordSize);

// A whole ring file's bytes: absent for a bad header; else the header and the samples of the
// slots that lie wholly inside `bytes` (at most `capacity`), sorted by ts.
std::optional<FlightRecorderRing> decodeFlightRecorder(const QByteArray &bytes);

// The text form: one JSON object per line; lines that are not objects or lack a "ts" above 0
// are skipped. Sorted by ts.
QList<FlightRecorderSample> decodeFlightRecorderNdjson(const QString &text);

// The samples (sorted by ts) no older than `window` before the newest one, bounds included; the
// whole list when that keeps none.
QList<FlightRecorderSample> tailWithin(const QList<FlightRecorderSample> &samples, std::chrono::milliseconds window);

} // namespace kestrevan
