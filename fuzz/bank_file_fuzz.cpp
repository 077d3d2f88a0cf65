// A program-bank file of any content, loaded as a download loads it.
#include "model/Archive.h"
#include "model/TarnQZLinkDoc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTarnQZLinkDoc doc;
    CArchive ar(std::vector<uint8_t>(data, data + size));
    doc.SerializeBank(ar);
    return 0;
}
