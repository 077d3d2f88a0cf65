#pragma once
#include <functional>
#include <string_view>

// The one trace sink of the program: diagnostic texts of the serial classes and the link.
// The program routes it to a logging category; tests capture it. Callable from any thread.
using TraceSink = std::function<void(std::string_view)>;
void SetTraceSink(TraceSink sink);
void Trace(std::string_view text);
