#pragma once
#include <string>

// Whole files as strings, for tests that compare what a save wrote byte for byte.

// Every byte of the file, or "" when it cannot be read.
std::string FileContents(const std::string& path);
// Replaces the file with text, byte for byte.
void PutFile(const std::string& path, const std::string& text);
