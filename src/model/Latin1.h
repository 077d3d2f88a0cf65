#pragma once
#include <string>
#include <string_view>

// Texts live in the program as UTF-8; files and frames carry one byte per character in
// Latin-1 (ISO 8859-1). A character outside Latin-1 is written as '?'.
std::string ToLatin1(std::string_view utf8);
std::string FromLatin1(std::string_view latin1);
