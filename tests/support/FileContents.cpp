/*
 * Reads a whole file into a string and writes a string over a file, both in binary mode so no byte
 * is translated.
 */
#include "support/FileContents.h"

#include <fstream>
#include <iterator>

std::string FileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
