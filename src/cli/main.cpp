#include "cli/Vrkctl.h"

#include <QCoreApplication>
#include <clocale>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt takes the locale from the environment; numbers on screen, in files and typed into the
    // edit fields are always written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    return Vrkctl::Run(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
