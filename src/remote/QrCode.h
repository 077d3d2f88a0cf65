#pragma once
#include <string>
#include <vector>

// A QR code's modules (true = dark), row by row, for a text such as the remote page's address
// with its token; empty when the text does not fit a QR code. The quiet zone around it is the
// drawer's.
struct QrModules
{
    int size = 0;
    std::vector<bool> dark; // size * size, row after row

    bool IsDark(int x, int y) const { return dark[static_cast<size_t>(y * size + x)]; }
};

QrModules EncodeQr(const std::string& text);
