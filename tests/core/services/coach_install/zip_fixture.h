/*
 * Turns a list of queued entries into the bytes of one ZIP archive. The chained calls append to a
 * shared list, and bytes() walks it in that order, writing local headers and data to one buffer
 * and directory records to another, which is joined on behind. The checksum and compressed size
 * come from the real data, while name, mode and claimed size are taken as the caller gave them, so
 * headers can disagree with content.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <array>
#include <optional>

namespace kestrevan::test {

// Builds ZIP archives byte by byte, so a test can write what no honest archiver would: names that
// climb out of the folder, symbolic links, sizes that lie.
class ZipFixture {
public:
    struct Entry {
        QByteArray name;
        QByteArray data;
        quint32 unixMode = 0100644;       // file type and permission bits
        // A request only: empty data is stored as it is, whatever this says.
        bool deflate = true;
        std::optional<quint32> declaredSize; // what the headers claim; the real size when absent
    };

    ZipFixture &file(const QByteArray &name, const QByteArray &data, quint32 mode = 0100644)
    {
        m_entries.append({name, data, mode, true, std::nullopt});
        return *this;
    }
    // No slash is added. ZIP readers commonly tell a folder by a trailing '/', so the caller puts
    // it in the name.
    ZipFixture &folder(const QByteArray &name)
    {
        m_entries.append({name, {}, 040755, false, std::nullopt});
        return *this;
    }
    // The link's target travels as the entry's data, stored without compression; the mode is what
    // marks it as a link.
    ZipFixture &symlink(const QByteArray &name, const QByteArray &target)
    {
        m_entries.append({name, target, 0120777, false, std::nullopt});
        return *this;
    }
    ZipFixture &entry(const Entry &entry)
    {
        m_entries.append(entry);
        return *this;
    }

    QByteArray bytes() const
    {
        QByteArray out;
        QByteArray central;
        for (const Entry &e : m_entries) {
            const bool deflate = e.deflate && !e.data.isEmpty(); // qCompress writes no stream for nothing
            const QByteArray stored = deflate ? rawDeflate(e.data) : e.data;
            const quint32 crc = crc32(e.data);
            const quint32 size = e.declaredSize.value_or(quint32(e.data.size()));
            const quint16 method = deflate ? 8 : 0;
            // Read before the local header is written, so it points at this entry's signature; the
            // first entry gets 0.
            const quint32 offset = quint32(out.size());

            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, 0x0800);
            put16(out, method);
            // Time and date are fixed, so the output does not depend on the clock.
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            put32(out, quint32(stored.size()));
            put32(out, size);
            put16(out, quint16(e.name.size()));
            put16(out, 0);
            out += e.name;
            out += stored;

            put32(central, 0x02014b50);
            put16(central, (3 << 8) | 20); // made on Unix
            put16(central, 20);
            put16(central, 0x0800);
            put16(central, method);
            put16(central, 0);
            put16(central, 0x21);
            put32(central, crc);
            put32(central, quint32(stored.size()));
            put32(central, size);
            put16(central, quint16(e.name.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            // Unix mode sits in the upper half of the external attributes: 0100644 is 0x81A4 and
            // becomes 0x81A40000.
            put32(central, e.unixMode << 16);
            put32(central, offset);
            central += e.name;
        }
        // Must be read before the directory is appended, or it would point past it.
        const quint32 centralOffset = quint32(out.size());
        out += central;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, quint16(m_entries.size()));
        put16(out, quint16(m_entries.size()));
        put32(out, quint32(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
        return out;
    }

    QString writeTo(const QString &path) const
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes());
        return path;
    }

private:
    static void put16(QByteArray &out, quint16 value)
    {
        // ZIP fields are little-endian on every host.
        const quint16 le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), 2);
    }
    static void put32(QByteArray &out, quint32 value)
    {
        const quint32 le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), 4);
    }
    // qCompress writes a 4-byte length and a zlib stream; the ZIP wants the bare deflate data.
    static QByteArray rawDeflate(const QByteArray &data)
    {
        const QByteArray zlib = qCompress(data, 6);
        // Skips 4 length bytes and the 2-byte zlib header, and drops the 4-byte checksum at the
        // end: of 20 bytes, 10 remain.
        return zlib.mid(6, zlib.size() - 6 - 4);
    }
    // Table-driven CRC-32 as ZIP uses it, taken over the uncompressed data. Empty input gives 0,
    // because the two inversions cancel out.
    static quint32 crc32(const QByteArray &data)
    {
        static const std::array<quint32, 256> table = [] {
            std::array<quint32, 256> t{};
            for (quint32 i = 0; i < 256; ++i) {
                quint32 c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[i] = c;
            }
            return t;
        }();
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : data)
            crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }

    QList<Entry> m_entries;
};

} // namespace kestrevan::test
