// Cost of the recovery journal. On the GUI thread: an edit (a mute toggled) and its journal's
// snapshot handed to the writer (the working set serialised, both comparison slots, the compare
// with the last bytes, the handover under the writer's lock); it must stay well under 1 ms.
// Off the GUI thread: one journal file written safely (new file, flushed, renamed over).
#include "WidgetBenchMain.h"
#include "app/CompareSlots.h"
#include "app/DevicePanel.h"
#include "app/PanelJournal.h"
#include "model/RecoveryJournal.h"
#include "model/RecoveryStore.h"
#include "model/SafeFile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    std::unique_ptr<CRecoveryStore> store;
    std::unique_ptr<CDevicePanel> panel;
    CPanelJournal* journal = nullptr;

    Fixture()
    {
        QDir::setCurrent(dir.path()); // the panel's password file lands here
        store = std::make_unique<CRecoveryStore>(dir.path().toStdString());
        store->Claim();
        panel = std::make_unique<CDevicePanel>(3);
        panel->Compare().Store(0);
        panel->Compare().Store(1);
        journal = new CPanelJournal(*panel, store->Writer(), store->NewJournalPath());
    }
    ~Fixture()
    {
        panel.reset();
        store.reset();
        QDir::setCurrent(previousDir);
    }
};

// CPU time is the GUI thread's own; the writer's thread works meanwhile on the other core.
void EditAndSnapshot(benchmark::State& state)
{
    Fixture f;
    int k = 0;
    for (auto _ : state) {
        f.panel->ToggleMute(false, k);
        k = (k + 1) % 8;
        benchmark::DoNotOptimize(f.journal->WriteNow());
    }
    f.store->Writer().Flush();
}
BENCHMARK(EditAndSnapshot)->Unit(benchmark::kMicrosecond);

void JournalFileWrite(benchmark::State& state)
{
    Fixture f;
    const std::vector<uint8_t> bytes = EncodeJournal(SnapshotOf(*f.panel));
    const std::string path = f.store->NewJournalPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteFileAtomically(path, bytes.data(), bytes.size()).ok);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(JournalFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
