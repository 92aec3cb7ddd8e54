#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstring>

namespace kestrevan::test {

// Builds flight-recorder ring files byte by byte, as the coach writes them: a 64-byte header,
// then slots of `recordSize` bytes whose first and last u32 are the same check word.
class RingFixture {
public:
    explicit RingFixture(int recordSize = 96, quint32 capacity = 10) : m_recordSize(recordSize)
    {
        m_header = QByteArray(64, '\0');
        std::memcpy(m_header.data(), "KFR1", 4);
        putU16(m_header, 4, 1);
        putU16(m_header, 6, quint16(recordSize));
        putU32(m_header, 8, capacity);
    }

    RingFixture &magic(const char (&four)[5])
    {
        std::memcpy(m_header.data(), four, 4);
        return *this;
    }
    RingFixture &version(quint16 v) { return putU16(m_header, 4, v), *this; }
    RingFixture &uuid(const QByteArray &sixteen)
    {
        std::memcpy(m_header.data() + 20, sixteen.constData(), 16);
        return *this;
    }

    // A slot with `ts` and the check words; fill its fields through the returned index.
    int addSlot(double ts, quint32 check = 0x5EC0000u)
    {
        QByteArray slot(m_recordSize, '\0');
        putU32(slot, 0, check + quint32(m_slots.size()));
        putU32(slot, m_recordSize - 4, check + quint32(m_slots.size()));
        putF64(slot, 4, ts);
        m_slots.append(slot);
        return int(m_slots.size() - 1);
    }
    // Fills every field the application reads with distinct values.
    int addFullSlot(double ts)
    {
        const int i = addSlot(ts);
        f32(i, 12, 812.5f).f32(i, 32, 41.25f).f32(i, 36, 6144.0f).f32(i, 40, 63.5f).f32(i, 48, 77.0f);
        f32(i, 52, 3072.0f).f32(i, 56, 8192.0f).f32(i, 64, 71.5f).u32(i, 80, 3).u8(i, 84, 3).u8(i, 85, 1);
        return i;
    }
    RingFixture &f32(int slot, int offset, float v) { return putF32(m_slots[slot], offset, v), *this; }
    RingFixture &u32(int slot, int offset, quint32 v) { return putU32(m_slots[slot], offset, v), *this; }
    RingFixture &u8(int slot, int offset, quint8 v) { return m_slots[slot][offset] = char(v), *this; }
    RingFixture &f64(int slot, int offset, double v) { return putF64(m_slots[slot], offset, v), *this; }
    // Makes the slot torn: its trailing check word no longer matches.
    RingFixture &tear(int slot) { return putU32(m_slots[slot], m_recordSize - 4, 0xDEADu), *this; }
    RingFixture &zero(int slot) { return m_slots[slot].fill('\0'), *this; }

    QByteArray bytes() const
    {
        QByteArray all = m_header;
        for (const QByteArray &slot : m_slots)
            all += slot;
        return all;
    }
    const QByteArray &header() const { return m_header; }

    static void putU16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
    static void putU32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }
    static void putF32(QByteArray &b, int at, float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        putU32(b, at, bits);
    }
    static void putF64(QByteArray &b, int at, double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, b.data() + at);
    }

private:
    int m_recordSize;
    QByteArray m_header;
    QList<QByteArray> m_slots;
};

} // namespace kestrevan::test
