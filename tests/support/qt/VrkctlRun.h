#pragma once
#include <string>
#include <vector>

// vrkctl run in-process, with what it wrote on each stream.
struct VrkctlResult
{
    int status;
    std::string out;
    std::string err;
};

VrkctlResult RunVrkctl(const std::vector<std::string>& args, bool errIsTerminal = false);
