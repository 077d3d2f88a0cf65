#include "cli/Interrupt.h"
#include "cli/Vrkctl.h"

#include <QApplication>
#include <QCoreApplication>
#include <clocale>
#include <iostream>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<QCoreApplication> app;
    if (Vrkctl::NeedsGuiApplication(args)) {
        // Pages are drawn off screen: no display is needed or used.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Qt takes the locale from the environment; numbers on screen, in files and typed into the
    // edit fields are always written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    LetSessionsCatchInterrupt();
    return Vrkctl::Run(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
