#pragma once
#include "model/PackedProgram.h"

#include <cstdint>

// One program of the document's bank: the packed image and a spare byte that nothing sets and
// no file stores (a copy takes it along).
struct ProgramRecord
{
    PackedProgram m_program;
    uint8_t m_nSpare = 0;

    bool operator==(const ProgramRecord&) const = default;
};
