// A parameter file of any content, loaded as "&Open..." loads it.
#include "model/Archive.h"
#include "model/TarnQZLinkDoc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTarnQZLinkDoc doc;
    CArchive ar(std::vector<uint8_t>(data, data + size));
    doc.Serialize(ar);
    return 0;
}
