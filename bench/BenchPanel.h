#pragma once
// What the transfer benchmarks share: the event loop run until a condition holds, a panel face
// that answers the logic's questions without windows, and a bank file of 30 named programs.
#include "device/PanelLogic.h"
#include "model/TarnQZLinkDoc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs the event loop until `done` holds or the limit passes; returns `done`.
inline bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() > limitMs) loop.quit();
    });
    check.start(1);
    if (!done()) loop.exec();
    return done();
}

class BenchView : public IPanelView
{
public:
    std::optional<PortChoice> ChoosePortAndId(const std::string&) override { return port; }
    // The transfer box: the pump goes on until busy drops (or the link is gone).
    void WaitWhileBusy() override
    {
        RunUntil([this] { return !logic->IsBusy() || !logic->IsConnected(); }, waitLimitMs);
    }
    void ShowMessage(const std::string& text, MessageIcon) override { messages.push_back(text); }
    std::optional<std::string> ChooseFile(const FileRequest&) override { return file; }

    CPanelLogic* logic = nullptr;
    PortChoice port;
    std::string file;
    std::vector<std::string> messages;
    int waitLimitMs = 600000;
};

// A bank file whose programs are named "P1" to "P30".
inline bool WriteNamedBank(const std::string& path)
{
    CTarnQZLinkDoc bankDoc;
    for (int p = 0; p < 30; ++p)
        bankDoc.ProgramBank()[size_t(p)].m_program.m_strName = "P" + std::to_string(p + 1);
    return bankDoc.SaveBankFile(path) == CTarnQZLinkDoc::FileStatus::ok;
}

// The main of a benchmark that runs the panel's logic: it needs an event loop.
inline int RunBenchmarksWithEventLoop(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
