#include "remote/QrCode.h"

#include <memory>
#include <qrencode.h>

QrModules EncodeQr(const std::string& text)
{
    // Medium error correction: a phone reads it off a screen at an angle.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    QrModules modules;
    if (!code) return modules;
    modules.size = code->width;
    modules.dark.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
    // The lowest bit of each byte says dark; the others are the encoder's own bookkeeping.
    for (size_t i = 0; i < modules.dark.size(); ++i)
        modules.dark[i] = (code->data[i] & 1) != 0;
    return modules;
}
