#include "cli/Vrkctl.h"

#include <QApplication>
#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (Vrkctl::NeedsGuiApplication(args)) {
        // Pages are drawn off screen: no display is needed or used.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return Vrkctl::Run(args, std::cout, std::cerr);
    }
    QCoreApplication app(argc, argv);
    return Vrkctl::Run(args, std::cout, std::cerr);
}
