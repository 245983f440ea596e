// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon and writes the renditions kept in ui/icons/: the 48 x 48 picture in 256
// colours the window uses (as PNG, and as C arrays the window builds in), a 256 x 256 one for
// desktop menus, 192, 512 and a maskable 512 for the web edition installed as an app, a Windows
// .ico (16, 32, 48, 256) and a macOS .icns (128, 256).
//
// Built by the velmarin_icons_regenerate target (tools/CMakeLists.txt); usage: make-icon
// OUTPUT_DIR. The picture is drawn from paths only, no font, so every machine draws the same
// pixels.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Colours of the drawing: the window's sky blue, a deep blue for the letter, gold for the halo.
const QColor kSkyLight(222, 236, 251);
const QColor kSky(166, 202, 240);
const QColor kSkyDeep(104, 152, 214);
const QColor kFrame(28, 56, 112);
const QColor kInkLight(52, 86, 168);
const QColor kInkDeep(18, 36, 92);
const QColor kGold(226, 172, 34);
const QColor kGoldLight(255, 228, 128);

// How the picture fills its square: a rounded tile with transparent corners (desktops and
// browsers show it as it is), or a full square of sky whose picture keeps within the central circle
// of 80 % of the width, which is what a phone may keep when it cuts the icon to its own shape
// ("maskable" icons of web apps).
enum class TShape { Tile, FullBleed };

// The picture on a 48-unit grid, scaled to any size: a rounded sky-blue tile, a serif capital V
// under a golden halo, and a small four-pointed star.
QImage Draw(int size, TShape shape = TShape::Tile) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 48.0, size / 48.0);

    QLinearGradient sky(0, 0, 0, 48);
    sky.setColorAt(0.0, kSkyLight);
    sky.setColorAt(0.55, kSky);
    sky.setColorAt(1.0, kSkyDeep);
    if (shape == TShape::Tile) {
        painter.setPen(QPen(kFrame, 1.5));
        painter.setBrush(sky);
        painter.drawRoundedRect(QRectF(1.25, 1.25, 45.5, 45.5), 8, 8);
    } else {
        // The halo, the V and the star reach at most 21 units from (25, 24.5); scaled by 0.8 and
        // centred, they keep within the safe circle's radius of 0.4 x 48 = 19.2 units.
        painter.fillRect(QRectF(0, 0, 48, 48), sky);
        painter.translate(24, 24);
        painter.scale(0.8, 0.8);
        painter.translate(-25, -24.5);
    }

    // The halo: a gold ring seen from the side, lit along its upper edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kGold, 2.6));
    painter.drawEllipse(QPointF(23.5, 9.5), 10.5, 3.4);
    painter.setPen(QPen(kGoldLight, 1.0));
    painter.drawArc(QRectF(13.5, 6.3, 20, 6.4), 20 * 16, 140 * 16);

    // The V: a thick left stroke, a thin right one, and flat serifs on top.
    QPainterPath letter;
    letter.moveTo(9.5, 17);
    letter.lineTo(20, 17);
    letter.lineTo(25.6, 33.5);
    letter.lineTo(31.2, 17);
    letter.lineTo(35.2, 17);
    letter.lineTo(25.8, 43);
    letter.lineTo(22.2, 43);
    letter.closeSubpath();
    letter.addRect(QRectF(6.5, 14.8, 16.5, 2.6));
    letter.addRect(QRectF(28.5, 14.8, 10, 2.6));
    letter.setFillRule(Qt::WindingFill);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(10, 30, 80, 70)); // a soft shadow, down and to the right
    painter.drawPath(letter.translated(1.2, 1.2));
    QLinearGradient ink(0, 15, 0, 43);
    ink.setColorAt(0.0, kInkLight);
    ink.setColorAt(1.0, kInkDeep);
    painter.setBrush(ink);
    painter.drawPath(letter);

    // The star, top right.
    QPainterPath star;
    const QPointF c(39.5, 24.5);
    star.moveTo(c + QPointF(0, -5));
    star.quadTo(c, c + QPointF(4, 0));
    star.quadTo(c, c + QPointF(0, 5));
    star.quadTo(c, c + QPointF(-4, 0));
    star.quadTo(c, c + QPointF(0, -5));
    painter.setBrush(kGoldLight);
    painter.setPen(QPen(kGold, 0.6));
    painter.drawPath(star);

    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// One box of colours for the median cut, as a range of the pixel list.
struct TBox {
    std::size_t begin;
    std::size_t end;
};

int Channel(QRgb c, int channel) {
    return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
}

int WidestChannel(const std::vector<QRgb>& pixels, TBox box, int* range) {
    int best = 0;
    *range = -1;
    for (int channel = 0; channel < 3; ++channel) {
        int low = 255;
        int high = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            low = std::min(low, Channel(pixels[i], channel));
            high = std::max(high, Channel(pixels[i], channel));
        }
        if (high - low > *range) {
            *range = high - low;
            best = channel;
        }
    }
    return best;
}

// The 48 x 48 picture in 256 colours: edges against the outside are either opaque or fully
// transparent (index 0), and the opaque colours are reduced by a median cut to 255.
QImage ToIndexed256(const QImage& picture) {
    std::vector<QRgb> opaque;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) >= 128)
                opaque.push_back(picture.pixel(x, y) | 0xFF000000u);

    std::vector<TBox> boxes{{0, opaque.size()}};
    while (boxes.size() < 255) {
        // Split the box whose colours spread widest, at its median along that spread.
        std::size_t pick = boxes.size();
        int pickRange = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            int range = 0;
            WidestChannel(opaque, boxes[i], &range);
            if (boxes[i].end - boxes[i].begin > 1 && range > pickRange) {
                pick = i;
                pickRange = range;
            }
        }
        if (pick == boxes.size())
            break; // every box holds a single colour
        int range = 0;
        const int channel = WidestChannel(opaque, boxes[pick], &range);
        const TBox box = boxes[pick];
        std::sort(opaque.begin() + box.begin, opaque.begin() + box.end,
                  [channel](QRgb a, QRgb b) { return Channel(a, channel) < Channel(b, channel); });
        const std::size_t middle = box.begin + (box.end - box.begin) / 2;
        boxes[pick] = {box.begin, middle};
        boxes.push_back({middle, box.end});
    }

    QList<QRgb> table{qRgba(0, 0, 0, 0)};
    for (const TBox& box : boxes) {
        long sum[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int channel = 0; channel < 3; ++channel)
                sum[channel] += Channel(opaque[i], channel);
        const long n = static_cast<long>(box.end - box.begin);
        table.append(
            qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n)));
    }

    QImage indexed(picture.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            int index = 0;
            if (qAlpha(c) >= 128) {
                int bestDistance = INT_MAX;
                for (int i = 1; i < table.size(); ++i) {
                    const int dr = qRed(c) - qRed(table[i]);
                    const int dg = qGreen(c) - qGreen(table[i]);
                    const int db = qBlue(c) - qBlue(table[i]);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        index = i;
                    }
                }
            }
            indexed.setPixel(x, y, static_cast<uint>(index));
        }
    }
    return indexed;
}

void Append16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void Append32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// An icon entry as a 32-bit device-independent bitmap: height doubled for the mask, rows bottom
// up, then the 1-bit AND mask (set where transparent), each row padded to 32 bits.
QByteArray DibEntry(const QImage& picture) {
    const int size = picture.width();
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray out;
    Append32(out, 40);
    Append32(out, static_cast<quint32>(size));
    Append32(out, static_cast<quint32>(size * 2));
    Append16(out, 1);
    Append16(out, 32);
    Append32(out, 0);
    Append32(out, static_cast<quint32>(size * size * 4 + maskStride * size));
    for (int i = 0; i < 4; ++i)
        Append32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = picture.pixel(x, y);
            out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            out.append(char(qAlpha(c)));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < size; ++x)
            if (qAlpha(picture.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

QByteArray PngEntry(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The .ico container: small sizes as bitmaps (read by every Windows), 256 as PNG (as Windows
// stores its own large icons).
QByteArray IcoFile(const std::vector<QImage>& pictures) {
    std::vector<QByteArray> entries;
    for (const QImage& picture : pictures)
        entries.push_back(picture.width() >= 256 ? PngEntry(picture) : DibEntry(picture));

    QByteArray out;
    Append16(out, 0);
    Append16(out, 1); // icon, not cursor
    Append16(out, static_cast<quint16>(pictures.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int size = pictures[i].width();
        out.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        out.append(char(0)).append(char(0)); // no palette, reserved
        Append16(out, 1);
        Append16(out, 32);
        Append32(out, static_cast<quint32>(entries[i].size()));
        Append32(out, offset);
        offset += static_cast<quint32>(entries[i].size());
    }
    for (const QByteArray& entry : entries)
        out.append(entry);
    return out;
}

void AppendBig32(QByteArray& out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// The macOS .icns container: big-endian, one PNG entry per size ('ic07' 128, 'ic08' 256).
QByteArray IcnsFile(const QImage& picture128, const QImage& picture256) {
    QByteArray entries;
    for (const auto& [type, picture] :
         {std::pair{"ic07", &picture128}, std::pair{"ic08", &picture256}}) {
        const QByteArray png = PngEntry(*picture);
        entries.append(type, 4);
        AppendBig32(entries, static_cast<quint32>(8 + png.size()));
        entries.append(png);
    }
    QByteArray out("icns");
    AppendBig32(out, static_cast<quint32>(8 + entries.size()));
    return out + entries;
}

// The 48 x 48 picture as C++ arrays (colour table, then one index per pixel, row by row): the
// window makes its icon from them without an image reader, so no start pays for looking up format
// plugins and decoding a PNG.
QByteArray CSource(const QImage& indexed) {
    QByteArray out = "// SPDX-License-Identifier: GPL-3.0-or-later\n"
                     "// The window's icon, the same picture as velmarin-48.png. Written by\n"
                     "// tools/make-icon.cpp (target velmarin_icons_regenerate); do not edit.\n"
                     "// clang-format off\n"
                     "#pragma once\n\n";
    out += "inline constexpr int kIconSize = " + QByteArray::number(indexed.width()) + ";\n";
    out += "inline constexpr unsigned int kIconColours[] = {";
    const QList<QRgb> table = indexed.colorTable();
    for (qsizetype i = 0; i < table.size(); ++i) {
        out += (i % 6 == 0 ? "\n    " : " ") + QByteArray("0x") +
               QByteArray::number(table[i], 16).rightJustified(8, '0') + ",";
    }
    out += "\n};\ninline constexpr unsigned char kIconPixels[] = {";
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x)
            out += (x % 16 == 0 ? "\n    " : " ") + QByteArray::number(row[x]) + ",";
    }
    out += "\n};\n";
    return out;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon OUTPUT_DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QImage icon48 = ToIndexed256(Draw(48));
    const QImage icon256 = Draw(256);
    // The web app's icons: Android asks for 192 and 512, and for a maskable one.
    const bool written =
        Draw(192).save(dir.filePath(QStringLiteral("velmarin-192.png")), "PNG") &&
        Draw(512).save(dir.filePath(QStringLiteral("velmarin-512.png")), "PNG") &&
        Draw(512, TShape::FullBleed)
            .save(dir.filePath(QStringLiteral("velmarin-maskable-512.png")), "PNG") &&
        icon48.save(dir.filePath(QStringLiteral("velmarin-48.png")), "PNG") &&
        Write(dir.filePath(QStringLiteral("velmarin-48.h")), CSource(icon48)) &&
        icon256.save(dir.filePath(QStringLiteral("velmarin-256.png")), "PNG") &&
        Write(dir.filePath(QStringLiteral("velmarin.ico")),
              IcoFile({Draw(16), Draw(32), Draw(48), icon256})) &&
        Write(dir.filePath(QStringLiteral("velmarin.icns")), IcnsFile(Draw(128), icon256));
    if (!written) {
        std::fprintf(stderr, "make-icon: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
