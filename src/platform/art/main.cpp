// vrk-bitmaps OUTPUT.cpp: draws the program's bitmaps and writes them as a C++ table
// (platform/EmbeddedBitmap.h), so that the program shows them without drawing them at start.
#include "platform/art/BitmapArt.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Pixels as string literals of hexadecimal escapes, which compilers read far faster than a list
// of numbers; the words keep the machine's byte order.
void WritePixels(std::ostream& out, const QImage& image)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.constBits());
    const size_t size = size_t(image.width()) * size_t(image.height()) * 4;
    char escape[5];
    for (size_t i = 0; i < size; ++i) {
        if (i % 32 == 0) out << (i ? "\"\n    \"" : "    \"");
        std::snprintf(escape, sizeof escape, "\\x%02x", bytes[i]);
        out << escape;
    }
    out << "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: vrk-bitmaps OUTPUT.cpp\n", stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    std::vector<int> ids = DrawnBitmapIds();
    std::sort(ids.begin(), ids.end());

    std::ostringstream out;
    out << "// Written by vrk-bitmaps while the program was built.\n"
           "#include \"platform/EmbeddedBitmap.h\"\n\nnamespace {\n\n";
    std::vector<QImage> images;
    for (int id : ids) {
        // Every row is whole words, so the table needs no stride.
        const QImage image = DrawBitmap(id).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.bytesPerLine() != image.width() * 4) {
            std::fprintf(stderr, "vrk-bitmaps: bitmap %d could not be drawn\n", id);
            return 1;
        }
        out << "alignas(4) constexpr unsigned char kPixels" << id << "[] =\n";
        WritePixels(out, image);
        out << ";\n\n";
        images.push_back(image);
    }
    out << "const EmbeddedBitmap kTable[] = {\n";
    for (size_t i = 0; i < ids.size(); ++i)
        out << "    {.id = " << ids[i] << ", .width = " << images[i].width()
            << ", .height = " << images[i].height() << ", .pixels = kPixels" << ids[i] << "},\n";
    out << "};\n\n} // namespace\n\nstd::span<const EmbeddedBitmap> EmbeddedBitmaps()\n{\n"
           "    return kTable;\n}\n";

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "vrk-bitmaps: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
