// vrk-bitmaps OUTPUT.cpp: draws the program's bitmaps and writes them as a C++ table
// (platform/EmbeddedBitmap.h), so that the program shows them without drawing them at start.
// It writes the style's standard icons the program needs at start as well.
#include "platform/art/BitmapArt.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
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

// The icons the menu bar and every MDI child ask for as they are built. The style reads some
// from image files, and the first such read loads every image-format plugin. Icon themes leave
// them alone (the style draws them itself whatever the theme).
constexpr QStyle::StandardPixmap kStartIcons[] = {
    QStyle::SP_TitleBarMenuButton,
    QStyle::SP_TitleBarMinButton,
    QStyle::SP_TitleBarMaxButton,
    QStyle::SP_TitleBarCloseButton,
    QStyle::SP_TitleBarNormalButton,
    QStyle::SP_ToolBarHorizontalExtensionButton,
    QStyle::SP_ToolBarVerticalExtensionButton,
};

struct Entry
{
    int id;
    QImage image;
};

// Every row is whole words, so the table needs no stride.
bool Premultiplied(const QImage& source, QImage* image)
{
    *image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !image->isNull() && image->bytesPerLine() == image->width() * 4;
}

void WriteTable(std::ostream& out, const char* name, const std::vector<Entry>& entries)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        out << "alignas(4) constexpr unsigned char k" << name << "Pixels" << i << "[] =\n";
        WritePixels(out, entries[i].image);
        out << ";\n\n";
    }
    out << "const EmbeddedBitmap k" << name << "[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        out << "    {.id = " << entries[i].id << ", .width = " << entries[i].image.width()
            << ", .height = " << entries[i].image.height() << ", .pixels = k" << name << "Pixels"
            << i << "},\n";
    out << "};\n\n";
}

void WriteAccessor(std::ostream& out, const char* name)
{
    out << "\nstd::span<const EmbeddedBitmap> Embedded" << name << "()\n{\n    return k" << name
        << ";\n}\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: vrk-bitmaps OUTPUT.cpp\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    std::vector<int> ids = DrawnBitmapIds();
    std::sort(ids.begin(), ids.end());
    std::vector<Entry> bitmaps;
    for (int id : ids) {
        Entry entry{id, {}};
        if (!Premultiplied(DrawBitmap(id), &entry.image)) {
            std::fprintf(stderr, "vrk-bitmaps: bitmap %d could not be drawn\n", id);
            return 1;
        }
        bitmaps.push_back(entry);
    }
    std::vector<Entry> icons;
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    for (QStyle::StandardPixmap which : kStartIcons) {
        const QIcon icon = style ? style->standardIcon(which) : QIcon();
        for (const QSize& size : icon.availableSizes()) {
            Entry entry{int(which), {}};
            if (!Premultiplied(icon.pixmap(size).toImage(), &entry.image)) {
                std::fprintf(stderr, "vrk-bitmaps: style icon %d could not be read\n", int(which));
                return 1;
            }
            icons.push_back(entry);
        }
    }

    std::ostringstream out;
    out << "// Written by vrk-bitmaps while the program was built.\n"
           "#include \"platform/EmbeddedBitmap.h\"\n\nnamespace {\n\n";
    WriteTable(out, "Bitmaps", bitmaps);
    WriteTable(out, "StyleIcons", icons);
    out << "} // namespace\n";
    WriteAccessor(out, "Bitmaps");
    WriteAccessor(out, "StyleIcons");

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "vrk-bitmaps: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
