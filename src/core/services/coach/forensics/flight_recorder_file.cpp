/*
 * Reads the recorder files with bounded memory and chooses which of them to use. A ring is scanned
 * twice in blocks, once for its newest time and once for the samples in the window before it, so
 * the full set of samples is never held. The text form is read from its end. The
 * CoachPersistedState readers take the current ring, then the previous one, and for the tail also
 * the text form; the trajectory is computed from that tail.
 */
#include "core/services/coach/forensics/flight_recorder_file.h"

#include "core/services/coach/status/coach_persisted_state.h"
#include "core/utils/plain_file_reader.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <functional>

namespace kestrevan {

namespace {

// Slots are decoded from blocks of about this size, so memory stays flat whatever the ring holds.
constexpr qint64 kReadBlockBytes = 1024 * 1024;

bool newerFirst(const FlightRecorderSample &a, const FlightRecorderSample &b) { return a.ts > b.ts; }

// Calls `take` with every sample of the first `count` slots after the header.
bool forEachSlot(QFile &file, const FlightRecorderLayout &layout, qint64 count,
                 const std::function<void(const FlightRecorderSample &)> &take)
{
    // Each call goes back to the first slot, so the second pass does not depend on where the first
    // one stopped.
    if (!file.seek(kFlightRecorderHeaderBytes))
        return false;
    // Records of 4096 bytes give 256 slots a block. A smaller `count` shrinks the buffer to what
    // is needed.
    const qint64 perBlock = std::min(count, std::max<qint64>(1, kReadBlockBytes / layout.recordSize));
    QByteArray block(perBlock * layout.recordSize, Qt::Uninitialized);
    for (qint64 done = 0; done < count;) {
        const qint64 want = std::min(perBlock, count - done);
        const qint64 got = file.read(block.data(), want * layout.recordSize);
        if (got < 0)
            return false;
        const qint64 whole = got / layout.recordSize;
        for (qint64 j = 0; j < whole; ++j)
            if (auto sample = decodeFlightRecorderSlot(block.constData() + j * layout.recordSize, layout.recordSize))
                take(*sample);
        done += whole;
        // At the end of the file the read gives 0 bytes, so `whole` is 0 and the loop ends here
        // instead of repeating.
        if (whole < want)
            break; // the coach shortened the file meanwhile; its last slot was incomplete
    }
    return true;
}

// Keeps the newest `limit` of `samples` (in no particular order).
void keepNewest(QList<FlightRecorderSample> &samples, qsizetype limit)
{
    // Returning early also means that begin + limit below is an existing element.
    if (samples.size() <= limit)
        return;
    // newerFirst sorts descending, so the newest `limit` samples land in front, unsorted, without
    // the cost of a full sort.
    std::nth_element(samples.begin(), samples.begin() + limit, samples.end(), newerFirst);
    samples.resize(limit);
}

} // namespace

std::optional<FlightRecorderRing> readFlightRecorderRingTail(const QString &path, std::chrono::milliseconds window,
                                                             qint64 maxBytes)
{
    QFile file;
    if (!openPlainFile(file, path))
        return std::nullopt;
    // A file shorter than the header gives a short `head`, which the decoder refuses by its size.
    const QByteArray head = file.read(kFlightRecorderHeaderBytes);
    const std::optional<FlightRecorderLayout> layout = decodeFlightRecorderHeader(head.constData(), head.size());
    if (!layout)
        return std::nullopt;
    const qint64 fit = (file.size() - kFlightRecorderHeaderBytes) / layout->recordSize;
    // A `maxBytes` below the header size gives 0, not a negative count. The default 64 MiB with
    // records of 4096 bytes allows 16383 slots, as the header takes part of the first one's room.
    const qint64 within = std::max<qint64>(0, (maxBytes - kFlightRecorderHeaderBytes) / layout->recordSize);
    const qint64 count = std::min({qint64(layout->capacity), fit, within});

    FlightRecorderRing ring;
    ring.header = layout->header;
    // A good header without slots still returns its identifier, which sets it apart from an
    // unreadable file. This also catches a negative `fit` when the file shrank after the header
    // was read.
    if (count < 1)
        return ring;
    // Two passes: the newest time first, then only the samples within the window of it.
    std::optional<double> newest;
    if (!forEachSlot(file, *layout, count, [&newest](const FlightRecorderSample &s) {
            newest = std::max(newest.value_or(s.ts), s.ts);
        }))
        return std::nullopt;
    if (!newest)
        return ring;
    const double cutoff = *newest - double(window.count()) / 1000.0;
    QList<FlightRecorderSample> kept;
    if (!forEachSlot(file, *layout, count, [&kept, cutoff](const FlightRecorderSample &s) {
            if (s.ts < cutoff)
                return;
            kept.append(s);
            // Trimming waits until the list holds twice the limit, so it runs once per 100000
            // further samples and not on each append, while memory stays bounded.
            if (kept.size() >= 2 * kFlightRecorderMaxTailSamples)
                keepNewest(kept, kFlightRecorderMaxTailSamples);
        }))
        return std::nullopt;
    keepNewest(kept, kFlightRecorderMaxTailSamples);
    // Trimming leaves the samples in no order, and tailWithin takes the last one as the newest, so
    // the sort must come first.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const FlightRecorderSample &a, const FlightRecorderSample &b) { return a.ts < b.ts; });
    // The coach may have written newer slots between the passes.
    ring.samples = tailWithin(kept, window);
    return ring;
}

QList<FlightRecorderSample> readFlightRecorderNdjsonFile(const QString &path, qint64 maxBytes)
{
    QFile file;
    if (!openPlainFile(file, path))
        return {};
    const qint64 size = file.size();
    const bool cut = size > maxBytes;
    if (cut && !file.seek(size - maxBytes))
        return {};
    QByteArray bytes = file.read(std::min(size, maxBytes));
    // A failed read and an empty file both give an empty array; only the error state tells them
    // apart.
    if (file.error() != QFileDevice::NoError)
        return {};
    if (cut) {
        // The cut can fall inside a line or inside a multi-byte character. Dropping everything
        // through the first line break removes both before decoding, where a broken character
        // would reject the whole text. A cut exactly at a line's start loses that line too.
        const qsizetype lineEnd = bytes.indexOf('\n');
        bytes = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.trimmed().isEmpty())
        return {};
    return decodeFlightRecorderNdjson(text);
}

// --- the runtime directory's readers ------------------------------------------------------------

namespace {

// The current ring, else the previous one; a ring counts only with a sample.
std::optional<FlightRecorderRing> ringWithSamples(const CoachRuntimeDir &dir, std::chrono::milliseconds window)
{
    for (const QString &path : {dir.flightRecorderPath(), dir.flightRecorderPrevPath()}) {
        std::optional<FlightRecorderRing> ring = readFlightRecorderRingTail(path, window);
        // A ring that has been started but holds no usable sample gives way to the previous one.
        if (ring && !ring->samples.isEmpty())
            return ring;
    }
    return std::nullopt;
}

} // namespace

QList<FlightRecorderSample> CoachPersistedState::readFlightRecorderTail(std::chrono::milliseconds window) const
{
    if (std::optional<FlightRecorderRing> ring = ringWithSamples(m_dir, window))
        return ring->samples;
    const QList<FlightRecorderSample> samples = readFlightRecorderNdjsonFile(m_dir.flightRecorderNdjsonPath());
    // Unlike a ring's samples, those of the text form have not been cut to the window yet.
    return samples.isEmpty() ? samples : tailWithin(samples, window);
}

TrajectorySummary CoachPersistedState::readTrajectory() const
{
    return analyzeTrajectory(readFlightRecorderTail(kFlightRecorderTailWindow));
}

std::optional<QString> CoachPersistedState::readIncidentId() const
{
    // The session's identifier wins; a missing or empty one falls through to the ring's.
    if (const std::optional<CoachSession> session = readSession())
        if (session->sessionId && !session->sessionId->isEmpty())
            return session->sessionId;
    // The ring is the one whose samples would be reported. If it has no identifier the answer is
    // none, even when the previous ring has one.
    if (const std::optional<FlightRecorderRing> ring = ringWithSamples(m_dir, kFlightRecorderTailWindow))
        if (!ring->header.uuid.isEmpty())
            return ring->header.uuid;
    return std::nullopt;
}

} // namespace kestrevan
