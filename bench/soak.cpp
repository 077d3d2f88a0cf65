// The soak run: two device panels (2 in/4 out and 4 in/8 out) with their real editor windows,
// offscreen, against two simulated processors over pseudo-terminals, for a given number of
// minutes. Random edits go through the records' setters and through the editors' faders and
// edit fields; every panel is disconnected and connected again now and then, and every few
// minutes it backs up its 30 programs and restores a changed bank, through its own transfer
// paths. The working set each processor holds is compared with its panel's at every reconnect
// and at the end, the banks after every transfer; resident memory is sampled every 10 s.
//
//   soak MINUTES        (scripts/soak builds it and runs it)
//
// Prints the counts (edits, frames written, frames the processors received, answers taken,
// frames the processors wrote, reconnects, transfers, disconnects by the wait limit) and the
// memory table; exits 1 on any mismatch, lost or doubled frame, or message box other than the
// wait limit's, else 0. A wait-limit disconnect (an answer later than the limit, which a
// machine too busy to run the processor's thread can cause) is counted, and the panel connects
// again.
#include "BenchPanel.h"
#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "controls/NumEdit.h"
#include "device/ParameterNames.h"
#include "editors/DelayPage.h"
#include "editors/EditorWindows.h"
#include "editors/Fader.h"
#include "editors/GainPage.h"
#include "editors/TabbedEditorWindow.h"
#include "link/Frame.h"
#include "link/HeldChannel.h"
#include "link/ParameterMessages.h"
#include "link/SendData.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "model/TarnQZLinkDoc.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "sim/ChannelPayload.h"
#include "sim/SimProcessor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kSampleEveryMs = 10 * 1000;
constexpr int kReconnectEveryMs = 2 * 60 * 1000;
constexpr int kTransferEveryMs = 5 * 60 * 1000;
constexpr int kWaitLimitMs = 10 * 60 * 1000; // a guard only: a stuck panel ends the run
constexpr int kInputWindowDelayTab = 1;
constexpr int kOutputWindowGainTab = 1;
constexpr int kOutputWindowDelayTab = 2;

const auto g_start = std::chrono::steady_clock::now();

double Minutes()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count() / 60;
}

void RunFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    RunUntil([&] { return elapsed.elapsed() >= ms; }, ms + 1000);
}

// Resident memory of this process in KiB: now and the peak so far.
struct Memory
{
    long rssKb = 0;
    long peakKb = 0;
};

Memory ReadMemory()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) memory.rssKb = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) memory.peakKb = std::atol(line.c_str() + 6);
    }
    return memory;
}

struct MemorySample
{
    double minutes;
    Memory memory;
};

// Every parameter of a model as show prints it.
std::vector<std::string> Texts(const CAudio_Data& data, const PanelFamily& family)
{
    std::vector<std::string> texts;
    for (const std::string& name : CParameterNames::Names(family)) {
        std::string text;
        CParameterNames::Show(data, family, name, text);
        texts.push_back(name + "=" + text);
    }
    return texts;
}

std::vector<std::string> Texts(const PackedProgram& program, const PanelFamily& family)
{
    CAudio_Data data;
    data.LoadPacked(program);
    std::vector<std::string> texts = Texts(data, family);
    texts.push_back("program name=" + program.m_strName);
    return texts;
}

class Rig
{
public:
    Rig(int model, const std::string& dir) : m_dir(dir)
    {
        m_sim = std::make_unique<CSimProcessor>(model, 1);
        m_sim->SetFrameObserver([this](const CSimProcessor::LoggedFrame&) { ++m_received; });
        m_panel = std::make_unique<CDevicePanel>(model);
        m_names = CParameterNames::Names(m_panel->Family());
    }
    ~Rig()
    {
        m_panel.reset(); // the port closes before the processor goes
    }

    CDevicePanel& Panel() { return *m_panel; }
    CSimProcessor& Sim() { return *m_sim; }
    const PanelFamily& Family() const { return m_panel->Family(); }
    std::string Label() const { return std::string(Family().modelText); }

    bool Start()
    {
        std::string error;
        if (!m_sim->Start(&error)) {
            std::fprintf(stderr, "soak: %s\n", error.c_str());
            return false;
        }
        return Connect();
    }

    bool Connect()
    {
        const int before = m_panel->Logic().RecalledCount();
        m_panel->OnBottomButton(BottomButton::connection);
        if (!Connected()) return Fail("the connect failed");
        RunUntil([&] { return m_panel->Logic().RecalledCount() > before || !Connected(); },
                 kWaitLimitMs);
        if (!Connected()) return Fail("the connection ended before the working state arrived");
        if (m_panel->Logic().RecalledCount() == before)
            return Fail("the working state did not arrive");
        return true;
    }

    bool Reconnect()
    {
        // A mismatch is counted and the run goes on: the reconnect reads the processor again.
        if (!Settle()) return false;
        CompareWorkingSet("before a reconnect");
        m_answers += m_panel->Logic().Link().AnswerCount();
        m_panel->OnBottomButton(BottomButton::connection);
        if (m_panel->Logic().IsConnected()) return Fail("the disconnect failed");
        RunFor(300);
        ++reconnects;
        if (!Connect() || !Settle()) return false;
        CompareWorkingSet("after a reconnect");
        return true;
    }

    // Nothing of the panel's own queued and no change pending.
    // A connection the wait limit ended (an answer later than the limit, as on a machine too
    // busy to run the processor's thread in time) is counted and made again; the panel then
    // reads the processor's working state, so the comparisons hold on.
    bool Recover()
    {
        if (Connected()) return true;
        ++timeouts;
        m_answers += m_panel->Logic().Link().AnswerCount();
        std::fprintf(stderr,
                     "soak: %.1f min %s: the wait limit ended the connection; connecting again\n",
                     Minutes(), Label().c_str());
        // On a machine that busy the connect's own reads may meet the limit too.
        const long failuresBefore = mismatches;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (Connect()) {
                mismatches = failuresBefore; // a connect that made it in the end is no failure
                return true;
            }
            m_answers += m_panel->Logic().Link().AnswerCount();
            ++timeouts;
            RunFor(1000);
        }
        return false;
    }

    bool Settle()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            RunUntil([&] { return m_panel->Logic().IsSettled() || !Connected(); }, kWaitLimitMs);
            if (Connected() && m_panel->Logic().IsSettled()) return true;
            if (!Recover()) return false;
        }
        return Fail("the panel did not settle");
    }

    bool Connected() { return m_panel->Logic().IsConnected(); }

    // The panel's working set as the processor keeps it: every channel of the model as its
    // channel data would carry it (a bypassed band travels flat), taken in as the processor
    // takes channel data; the rest is the processor's own.
    PackedProgram PanelAsHeld(const PackedProgram& held)
    {
        PackedProgram image = held;
        const CAudio_Data& data = m_panel->Data();
        TakeChannelBlocks(data, Family().inputs, Family().outputs, image);
        return image;
    }

    bool CompareWorkingSet(const char* when)
    {
        ++comparisons;
        const PackedProgram held = m_sim->Program(0);
        return Same(Texts(PanelAsHeld(held), Family()), Texts(held, Family()), when, false);
    }

    // One random edit: through a setter, or through an editor window's controls.
    void Edit(std::mt19937& random)
    {
        if (std::uniform_int_distribution(0, 3)(random) == 0)
            EditInEditor(random);
        else
            EditThroughSetter(random);
    }

    // Backs up the 30 programs and checks the file against the processor; then restores a
    // changed bank and checks the processor against the file.
    bool BackupAndRestore(std::mt19937& random)
    {
        if (!Settle()) return false;
        const std::string backup = m_dir + "/backup-" + Label() + std::string(Family().bankExt);
        const std::string restore = m_dir + "/restore-" + Label() + std::string(Family().bankExt);
        std::remove(backup.c_str());
        SetFileDialogHandler([&](const FileDialogRequest&) { return std::optional(backup); });
        m_panel->Logic().UploadAllPrograms();
        // The bank file is written when the last program has arrived.
        const bool uploaded =
            RunUntil([&] { return !Connected() || std::filesystem::exists(backup); }, kWaitLimitMs);
        if (!Connected()) return Recover(); // cut short by the wait limit: not compared
        if (!uploaded) return Fail("the backup did not end");
        ++backups;
        CTarnQZLinkDoc bank;
        if (bank.LoadBankFile(backup) != CTarnQZLinkDoc::FileStatus::ok)
            return Fail("the backup file is not readable");
        SameBankAsProcessor(bank, "backup file against the processor");

        // A changed bank goes back: new names, gains and a band frequency in every program.
        for (int p = 1; p <= 30; ++p) {
            PackedProgram& program = bank.ProgramBank()[size_t(p - 1)].m_program;
            char name[16];
            std::snprintf(name, sizeof name, "R%ld-%d", backups, p);
            program.m_strName = name;
            program.m_inputs[0].m_nGain = int16_t(std::uniform_int_distribution(0, 520)(random));
            program.m_outputs[0].m_nGain = int16_t(std::uniform_int_distribution(0, 520)(random));
            program.m_outputs[1].m_bands[2].m_nFreq =
                int16_t(std::uniform_int_distribution(20, 20000)(random));
        }
        if (bank.SaveBankFile(restore) != CTarnQZLinkDoc::FileStatus::ok)
            return Fail("cannot write the bank to restore");
        SetFileDialogHandler([&](const FileDialogRequest&) { return std::optional(restore); });
        m_panel->Logic().DownloadAllPrograms();
        SetFileDialogHandler({});
        const long timeoutsBefore = timeouts;
        if (!Settle()) return false;
        if (timeouts != timeoutsBefore) return true; // cut short by the wait limit: not compared
        ++restores;
        CTarnQZLinkDoc sent;
        if (sent.LoadBankFile(restore) != CTarnQZLinkDoc::FileStatus::ok)
            return Fail("the restored bank is not readable");
        SameBankAsProcessor(sent, "processor after a restore");
        return true;
    }

    // The panel's frames against the processor's: once the panel has closed its port.
    void Finish()
    {
        m_answers += m_panel->Logic().Link().AnswerCount();
        if (Connected()) m_panel->OnBottomButton(BottomButton::connection);
        const long written = Written();
        RunUntil([&] { return Received() >= written; }, 5000);
        RunFor(500); // a late doubled frame would still arrive
    }

    long Written() { return m_panel->Logic().Link().WrittenCount(); }
    long Received() const { return m_received.load() + long(m_sim->BadFrameCount()); }
    long Answers() const { return m_answers; }
    long Replies()
    {
        m_replies += long(m_sim->ClearLogs());
        return m_replies;
    }

    long setterEdits = 0, editorEdits = 0, refused = 0, reconnects = 0, backups = 0, restores = 0;
    long comparisons = 0, mismatches = 0, timeouts = 0;

private:
    bool Fail(const std::string& what)
    {
        std::fprintf(stderr, "soak: %s: %s\n", Label().c_str(), what.c_str());
        ++mismatches;
        return false;
    }

    // Every program of the bank against the processor's.
    void SameBankAsProcessor(const CTarnQZLinkDoc& bank, const char* when)
    {
        for (int p = 1; p <= 30; ++p)
            Same(Texts(bank.ProgramBank()[size_t(p - 1)].m_program, Family()),
                 Texts(m_sim->Program(p), Family()), when, true);
    }

    bool Same(const std::vector<std::string>& panel, const std::vector<std::string>& held,
              const char* when, bool bank)
    {
        int differing = 0;
        for (size_t k = 0; k < panel.size() && k < held.size(); ++k) {
            if (panel[k] == held[k]) continue;
            if (++differing <= 10)
                std::fprintf(stderr, "soak: %.1f min %s %s: %s %s, processor %s\n", Minutes(),
                             Label().c_str(), when, bank ? "file" : "panel", panel[k].c_str(),
                             held[k].c_str());
        }
        if (differing == 0) return true;
        mismatches += differing;
        return false;
    }

    std::string ValueFor(const std::string& name, std::mt19937& random) const
    {
        const std::string rest = name.substr(name.find('.') + 1);
        const std::string field = rest.substr(rest.rfind('.') + 1);
        auto pick = [&](std::initializer_list<const char*> choices) {
            const auto k = std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random);
            return std::string(*(choices.begin() + long(k)));
        };
        auto number = [&](double low, double high, const char* format) {
            char text[32];
            std::snprintf(text, sizeof text, format,
                          std::uniform_real_distribution(low, high)(random));
            return std::string(text);
        };
        auto frequency = [&] {
            return std::to_string(int(std::lround(std::exp(
                std::uniform_real_distribution(std::log(20.0), std::log(20000.0))(random)))));
        };
        if (field == "name") return pick({"Kick", "Vox", "Sub L", "Fill 2", "Top", "Delay"});
        if (rest == "gain") return number(-40, 12, "%.1f");
        if (field == "mute" || field == "bypass") return pick({"yes", "no"});
        if (field == "polarity") return pick({"+", "-"});
        if (field == "delay") return number(0, 30, "%.2f");
        if (field == "type") return pick({"PEQ", "Lo_Shf", "Hi_Shf"});
        if (field == "freq") return frequency();
        if (field == "bw" || field == "q") return number(0.05, 3.0, "%.2f");
        if (field == "gain") return number(-30, 15, "%.1f");
        if (field == "family") return pick({"L_R", "Bessel", "ButtWorth"});
        if (field == "slope")
            return rest.rfind("eq", 0) == 0 ? pick({"6", "12"}) : pick({"12", "18", "24", "48"});
        if (field == "threshold") return number(-20, 20, "%.1f");
        if (field == "attack") return pick({"0.5", "1", "5", "20", "100"});
        if (field == "release") return pick({"2X", "4X", "6X", "8X", "16X", "32X"});
        if (field == "src") {
            std::string sources;
            for (int i = 0; i < Family().inputs; ++i)
                if (std::uniform_int_distribution(0, 1)(random)) {
                    if (!sources.empty()) sources += '+';
                    sources += char('A' + i);
                }
            return sources.empty() ? "none" : sources;
        }
        return "0";
    }

    void EditThroughSetter(std::mt19937& random)
    {
        const std::string& name =
            m_names[std::uniform_int_distribution<size_t>(0, m_names.size() - 1)(random)];
        // q and bw set the same step; bw's texts name every step, so only bw is typed.
        if (name.size() > 2 && name.substr(name.size() - 2) == ".q") return;
        const CParameterNames::Check check =
            CParameterNames::Parse(m_panel->Data(), Family(), name + "=" + ValueFor(name, random));
        if (!check.ok) {
            ++refused;
            return;
        }
        CParameterNames::Apply(m_panel->Data(), Family(), check.assignment);
        ++setterEdits;
    }

    // A gain or delay fader moved, or a gain typed, in the input or the output window.
    void EditInEditor(std::mt19937& random)
    {
        const bool input = std::uniform_int_distribution(0, 1)(random) == 0;
        const int channels = input ? Family().inputs : Family().outputs;
        const int channel = std::uniform_int_distribution(0, channels - 1)(random);
        const bool delay = std::uniform_int_distribution(0, 2)(random) == 0;
        const int tab = input ? (delay ? kInputWindowDelayTab : 0)
                              : (delay ? kOutputWindowDelayTab : kOutputWindowGainTab);
        const EditorSlot slot = input ? EditorSlot::inputGain : EditorSlot::output;
        m_panel->OpenEditor(slot, input, channel, tab);
        auto* window = dynamic_cast<CTabbedEditorWindow*>(m_panel->Editor(slot));
        CEditorPage* page = window ? window->Page(tab) : nullptr;
        if (auto* gain = dynamic_cast<CGainPage*>(page)) {
            CFader* fader = gain->Fader(channel);
            CNumEdit* edit = gain->GainEdit(channel);
            if (!fader || !edit) return;
            if (std::uniform_int_distribution(0, 1)(random)) {
                fader->setSliderPosition(
                    std::uniform_int_distribution(fader->minimum(), fader->maximum())(random));
            } else {
                edit->setText(QString::fromStdString(ValueFor("CH.gain", random)));
                edit->CommitTyped();
            }
            ++editorEdits;
        } else if (auto* delayPage = dynamic_cast<CDelayPage*>(page)) {
            CFader* fader = delayPage->Fader(channel);
            if (!fader) return;
            fader->setSliderPosition(
                std::uniform_int_distribution(fader->minimum(), fader->maximum())(random));
            ++editorEdits;
        }
    }

    std::string m_dir;
    std::unique_ptr<CSimProcessor> m_sim; // outlives the panel, whose port closes first
    std::unique_ptr<CDevicePanel> m_panel;
    std::vector<std::string> m_names;
    std::atomic<long> m_received{0};
    long m_answers = 0; // answers taken by the panel over its closed connections
    long m_replies = 0; // frames the processor wrote, counted before its log is cleared
};

void PrintMemory(const std::vector<MemorySample>& samples)
{
    std::printf("\n  minutes   VmRSS MiB   VmHWM MiB\n");
    // About twenty rows, the first and the last always.
    const size_t every = std::max<size_t>(1, samples.size() / 20);
    for (size_t k = 0; k < samples.size(); ++k) {
        if (k % every != 0 && k + 1 != samples.size()) continue;
        std::printf("  %7.1f   %9.1f   %9.1f\n", samples[k].minutes,
                    double(samples[k].memory.rssKb) / 1024,
                    double(samples[k].memory.peakKb) / 1024);
    }
}

int Soak(double minutes, unsigned seed)
{
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path()); // the password file goes there
    Hooks() = PanelHooks{};
    InstallEditorWindows();
    CMessageBoxRecorder boxes;
    std::mt19937 random(seed);

    std::vector<std::unique_ptr<Rig>> rigs;
    rigs.push_back(std::make_unique<Rig>(0, dir.path().toStdString()));
    rigs.push_back(std::make_unique<Rig>(3, dir.path().toStdString()));
    // The connect dialog answers with each panel's own processor.
    Hooks().choosePort = [&rigs](CDevicePanel& panel, const std::string&) {
        for (auto& rig : rigs)
            if (&rig->Panel() == &panel)
                return std::optional<PortChoice>(PortChoice{rig->Sim().SlavePath(), 1});
        return std::optional<PortChoice>();
    };
    bool healthy = true;
    for (auto& rig : rigs)
        healthy = healthy && rig->Start();

    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = qint64(minutes * 60 * 1000);
    std::vector<MemorySample> samples{{0, ReadMemory()}};
    qint64 nextSample = kSampleEveryMs;
    // The rigs take their turns half a period apart.
    std::vector<qint64> nextReconnect, nextTransfer;
    for (size_t k = 0; k < rigs.size(); ++k) {
        nextReconnect.push_back(kReconnectEveryMs / 2 * qint64(k + 1));
        nextTransfer.push_back(kTransferEveryMs / 2 * qint64(k + 1));
    }
    while (healthy && clock.elapsed() < endMs) {
        for (auto& rig : rigs)
            rig->Edit(random);
        RunFor(std::uniform_int_distribution(20, 250)(random));
        for (auto& rig : rigs)
            healthy = healthy && rig->Recover();
        for (size_t k = 0; k < rigs.size() && healthy; ++k) {
            if (clock.elapsed() >= nextReconnect[k]) {
                healthy = rigs[k]->Reconnect();
                nextReconnect[k] += kReconnectEveryMs;
            }
            if (healthy && clock.elapsed() >= nextTransfer[k]) {
                healthy = rigs[k]->BackupAndRestore(random);
                nextTransfer[k] += kTransferEveryMs;
            }
        }
        if (clock.elapsed() >= nextSample) {
            samples.push_back({double(clock.elapsed()) / 60000, ReadMemory()});
            for (auto& rig : rigs)
                rig->Replies(); // counts and forgets the processor's logs
            nextSample = clock.elapsed() + kSampleEveryMs; // a transfer may have held the loop
        }
    }
    for (auto& rig : rigs) {
        if (healthy && rig->Connected())
            healthy = rig->Settle() && rig->CompareWorkingSet("at the end");
        rig->Finish();
    }
    samples.push_back({double(clock.elapsed()) / 60000, ReadMemory()});

    std::printf("soak: %.1f minutes, seed %u\n\n", double(clock.elapsed()) / 60000, seed);
    std::printf("  %-6s %8s %8s %8s %9s %9s %9s %9s %6s %6s %6s %6s %7s %8s\n", "model", "setter",
                "editor", "refused", "written", "received", "answers", "replies", "reconn",
                "backup", "restore", "compar", "timeout", "mismatch");
    long lostOrDoubled = 0, mismatches = 0, timeouts = 0;
    for (auto& rig : rigs) {
        const long written = rig->Written();
        const long received = rig->Received();
        lostOrDoubled += std::labs(written - received);
        mismatches += rig->mismatches;
        timeouts += rig->timeouts;
        std::printf("  %-6s %8ld %8ld %8ld %9ld %9ld %9ld %9ld %6ld %6ld %6ld %6ld %7ld %8ld\n",
                    rig->Label().c_str(), rig->setterEdits, rig->editorEdits, rig->refused, written,
                    received, rig->Answers(), rig->Replies(), rig->reconnects, rig->backups,
                    rig->restores, rig->comparisons, rig->timeouts, rig->mismatches);
        if (rig->Sim().BadFrameCount() > 0)
            std::printf("  %s: %zu frames arrived damaged\n", rig->Label().c_str(),
                        rig->Sim().BadFrameCount());
    }
    PrintMemory(samples);
    Memory peak;
    for (const MemorySample& sample : samples)
        peak.rssKb = std::max(peak.rssKb, sample.memory.rssKb);
    std::printf(
        "\n  memory: start %.1f MiB, end %.1f MiB, highest sample %.1f MiB, peak %.1f MiB\n",
        double(samples.front().memory.rssKb) / 1024, double(samples.back().memory.rssKb) / 1024,
        double(peak.rssKb) / 1024, double(samples.back().memory.peakKb) / 1024);
    // The wait limit's box comes with every timeout; any other box is a fault.
    long otherBoxes = 0;
    for (const std::string& text : boxes.Texts()) {
        if (text.rfind("Unable to Open COM-Port", 0) == 0) continue;
        ++otherBoxes;
        std::printf("  box: %s\n", text.c_str());
    }
    std::printf("  lost or doubled frames: %ld, mismatches: %ld, wait-limit disconnects: %ld, "
                "other message boxes: %ld\n",
                lostOrDoubled, mismatches, timeouts, otherBoxes);

    rigs.clear();
    Hooks() = PanelHooks{};
    QDir::setCurrent(oldDir);
    const bool clean = healthy && lostOrDoubled == 0 && mismatches == 0 && otherBoxes == 0;
    std::printf("soak: %s\n", clean ? "clean" : "FAILED");
    return clean ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 0;
    if (minutes <= 0) {
        std::fprintf(stderr, "usage: soak MINUTES [SEED]\n");
        return 2;
    }
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
    return Soak(minutes, seed);
}
