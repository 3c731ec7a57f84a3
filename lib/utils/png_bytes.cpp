/*
 * Writes an image as a PNG without compressing it, trading size for speed, and reads PNG bytes
 * back. storedPng() lays out the filtered rows, wraps them in a zlib stream and hands that to
 * appendChunk(), which adds the length and check value. The table-driven crc32() serves all three
 * chunks. The buffers are sized in advance and filled through raw pointers, so the size formulas
 * and the writing loops must be changed together.
 */
#include "lib/utils/png_bytes.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

namespace zenvoro {

namespace {

// CRC-32 tables for eight bytes at a time: a chunk's check value is taken
// over every byte of the picture, so the byte-at-a-time loop was most of the
// writer's time.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

const CrcTables& crcTables()
{
    static const CrcTables tables = [] {
        CrcTables t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // Table k holds the effect of a byte that is followed by k zero bytes, each derived from
        // the table before it, so t[0] must be complete first.
        for (quint32 n = 0; n < 256; ++n)
            for (int k = 1; k < 8; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
        return t;
    }();
    return tables;
}

quint32 crc32(const char* data, qsizetype size)
{
    const CrcTables& t = crcTables();
    const auto* p = reinterpret_cast<const quint8*>(data);
    quint32 c = 0xFFFFFFFFu;
    for (; size >= 8; size -= 8, p += 8) {
        // Only the first four bytes are mixed with the running value, which is 32 bits wide.
        // Assembling them by shifts gives the same result on any byte order. p[0] uses t[7]
        // because seven bytes of the block follow it.
        const quint32 lo = c ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        const quint32 hi = quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16 | quint32(p[7]) << 24;
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
            t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; size > 0; --size, ++p)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void appendChunk(QByteArray& out, const char type[4], const QByteArray& data)
{
    appendBigEndian(out, quint32(data.size()));
    // Marked after the length field, because the check value covers the type and the data but not
    // the length.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    appendBigEndian(out, crc32(out.constData() + start, out.size() - start));
}

} // namespace

QByteArray storedPng(const QImage& image)
{
    if (image.isNull())
        return {};
    // This format stores R, G, B, A in that byte order on every platform, as PNG colour type 6
    // expects, with alpha not premultiplied.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    const qsizetype rowBytes = 1 + qsizetype(w) * 4; // filter byte "none", then the pixels

    // The image data: rows behind their filter byte, in a zlib stream of
    // stored (uncompressed) deflate blocks of at most 65535 bytes.
    const qsizetype raw = rowBytes * h;
    QByteArray rows(raw, Qt::Uninitialized);
    for (int y = 0; y < h; ++y) {
        char* row = rows.data() + y * rowBytes;
        row[0] = 0;
        std::memcpy(row + 1, rgba.constScanLine(y), size_t(rowBytes - 1));
    }
    // Rounds up: 65535 raw bytes need one block and 65536 need two.
    const qsizetype blocks = std::max<qsizetype>(1, (raw + 65534) / 65535);
    // Two header bytes, five bytes in front of each block and four for the checksum.
    QByteArray z(2 + raw + blocks * 5 + 4, Qt::Uninitialized);
    char* o = z.data();
    *o++ = char(0x78);
    *o++ = char(0x01);
    for (qsizetype at = 0, left = raw;;) {
        const quint16 len = quint16(std::min<qsizetype>(left, 65535));
        // Exactly 65535 bytes left still count as the last block, so no empty block follows and
        // the count matches the one above.
        const bool last = left <= 65535;
        *o++ = char(last ? 1 : 0);
        *o++ = char(len & 0xFF);
        *o++ = char(len >> 8);
        *o++ = char(~len & 0xFF);
        *o++ = char((~len >> 8) & 0xFF);
        std::memcpy(o, rows.constData() + at, len);
        o += len;
        at += len;
        left -= len;
        if (last)
            break;
    }
    // Adler-32 of the rows, reduced once every 5552 bytes (the most that
    // cannot overflow 32 bits).
    quint32 a = 1, b = 0;
    const auto* p = reinterpret_cast<const quint8*>(rows.constData());
    for (qsizetype left = raw; left > 0;) {
        const qsizetype n = std::min<qsizetype>(left, 5552);
        for (qsizetype i = 0; i < n; ++i) {
            a += p[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
        p += n;
        left -= n;
    }
    // The block loop has left o at the final four bytes, which hold the checksum with its high
    // byte first.
    qToBigEndian((b << 16) | a, o);

    QByteArray out;
    out.reserve(8 + 25 + 12 + z.size() + 12);
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(w));
    appendBigEndian(header, quint32(h));
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGBA
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", z);
    appendChunk(out, "IEND", QByteArray());
    return out;
}

QImage readPng(const QByteArray& bytes)
{
    // QBuffer needs a non-const array; this copy shares the bytes and must outlive the reader.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Keeps the reader to the PNG format named above; data it cannot decode gives a null image.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace zenvoro
