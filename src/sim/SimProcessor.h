#pragma once
#include "link/Frame.h"
#include "model/PackedProgram.h"
#include "sim/SimWorker.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The processor's own settings besides its programs.
struct SimSettings
{
    int genType = 0;
    int genFreq = 1000;
    int ledMode = 0;
    int delayUnit = 0;
    int temperature = 71;
    int userPrograms = 20;
    std::array<std::string, 4> info = {"VRK simulated processor", "Firmware V1.0", "", ""};
    std::array<std::string, 4> interfaces = {"RS-232 9600 8N1", "", "", ""};
    std::string shortText = "SIM";
};

// What can go wrong on the wire (all off by default). Frame counts run from the moment the
// faults were set: "after N" means the first N frames received are answered as usual.
struct SimFaults
{
    int silentAfterFrames = -1; // answers this many received frames, then none (-1: off)
    bool garbageBetweenFrames = false;
    int garbageMaxBytes = 6;      // noise before each answer: 1 to this many bytes, never 0xFF
    int splitParts = 1;           // each answer in this many writes ...
    int splitDelayMs = 0;         // ... this far apart
    int answerDelayMs = 0;        // slow answers
    bool mergeReports = false;    // each answer and an unasked report in one write
    bool trailingReports = false; // each answer followed by an unasked report, a moment later
    int badCheckAfterFrames = -1; // the answer to the frame after these carries a wrong check
    int unplugAfterFrames = -1;   // the frame after these is not answered: the device goes away
    int identAfterFrames = -1; // the frame after these: the identification comes before its answer
    bool echo = false;         // a looped line: what arrives goes back unchanged, no answer
    bool noise = false;        // answers heard at a wrong baud rate: bytes but no frame
    bool corruptCheckBytes = false; // every answer with a wrong check byte
    // The N-th channel write (1 for the first since the faults were set) is acknowledged but not
    // applied, as a processor that lost it on the way to its memory (0: off).
    int dropChannelWrite = 0;
};

// A processor in software on the master side of a pseudo-terminal. It keeps a working state
// (program 0) and 30 programs, acknowledges writes and applies them, answers reads, reports
// its identification and user-program count on its own once the link is idle, and makes its
// level values move. Its frames reach the line preceded by 0xFF. It keeps a descriptor of the
// slave side open, so the master never sees a hang-up while no program has the port open.
class CSimProcessor
{
public:
    struct LoggedFrame
    {
        std::chrono::steady_clock::time_point time;
        std::vector<uint8_t> bytes;
    };
    static constexpr int kPrograms = 30;
    static constexpr int kUnaskedGapMs = 150;

    // modelIndex 0 to 3: 2 in/4 out, 2 in/6 out, 3 in/6 out, 4 in/8 out.
    explicit CSimProcessor(int modelIndex = 3, int deviceId = 1);
    ~CSimProcessor();
    CSimProcessor(const CSimProcessor&) = delete;
    CSimProcessor& operator=(const CSimProcessor&) = delete;

    // "2400" or "24" (and so on) to the model index.
    static std::optional<int> ModelIndexOf(std::string_view text);

    // Opens a fresh pseudo-terminal and starts answering; false with a text when it cannot.
    bool Start(std::string* error = nullptr);
    void Stop();
    bool IsRunning() const { return m_worker.IsRunning(); }
    // The device path a program opens to talk to this processor.
    std::string SlavePath() const;

    int ModelIndex() const { return m_nModel; }
    int InputCount() const;
    int OutputCount() const;
    int DeviceId() const { return m_nDeviceId; }

    // The line's time: with it on, every byte takes 10 bits at 9600 baud in both directions (a
    // frame is handled once its last byte would have arrived, an answer reaches the port once
    // its last byte would have been sent). Off by default, so bytes move at the terminal's speed.
    static constexpr int kLineBytesPerSecond = 960;
    static constexpr std::chrono::nanoseconds kByteTime{1'000'000'000LL / kLineBytesPerSecond};
    void SetLineTime(bool on);
    bool LineTime() const;

    // Fault switches.
    void SetFaults(const SimFaults& faults);
    SimFaults Faults() const;
    void CorruptNextCheckByte();                 // one frame with a wrong check byte
    void SetIdentText(const std::string& ident); // 9 characters, "QZ_P_V1.0" by default
    void SetModelText(const std::string& model); // 4 characters, the model's by default
    // The device goes away: both sides of the terminal close, as when a cable is pulled.
    void Unplug();
    // True once the device went away by itself (a fault's unplug-after).
    bool IsUnplugged() const;
    // How often a fault struck: answers withheld (silence, unplug) and answers spoiled (a wrong
    // check byte). A test that sees them grow knows no good answer is coming.
    int WithheldCount() const;
    int SpoiledCount() const;
    // Channel writes acknowledged but not applied (the drop-write fault).
    int DroppedCount() const;

    // Every good frame received, with the time it was complete, and the count of bad ones.
    std::vector<LoggedFrame> FrameLog() const;
    size_t BadFrameCount() const;
    // Waits (with a generous limit) until the log holds count frames.
    bool WaitForFrames(size_t count) const;
    // Called on the processor's thread for every good frame received.
    void SetFrameObserver(std::function<void(const LoggedFrame&)> observer);
    // Frames written so far (without the 0xFF in front), in order.
    std::vector<std::vector<uint8_t>> SentFrames() const;
    // The same with the time each frame had been written.
    std::vector<LoggedFrame> SentLog() const;
    bool WaitForSent(size_t count) const;
    // Forgets the frames logged so far (received and sent), for a long run that must not keep
    // them all; returns how many sent frames it forgot.
    size_t ClearLogs();

    // State: program 0 is the working state, 1 to 30 the stored programs.
    PackedProgram Program(int p) const;
    void SetProgram(int p, const PackedProgram& program);
    SimSettings Settings() const;
    void SetSettings(const SimSettings& settings);
    // The level values the next level answer carries (12: inputs A-D, outputs 1-8).
    std::array<uint8_t, 12> Levels() const;

private:
    using Bytes = std::vector<uint8_t>;
    struct Answer
    {
        explicit Answer(Bytes f, bool u = false) : frame(std::move(f)), unasked(u) {}
        Bytes frame;
        bool unasked = false;
        bool corrupt = false;
        Bytes merged;   // written in the same write, after the frame
        Bytes leading;  // an unasked report written just before, in a write of its own
        Bytes trailing; // an unasked report written just after, in a write of its own
    };

    void Run();
    void TakeBytes(const uint8_t* data, size_t size);
    void ParseFrames();
    std::optional<Answer> Handle(std::span<const uint8_t> frame);
    std::optional<Answer> HandleWrite(const FrameHeader& h, std::span<const uint8_t> payload);
    std::optional<Answer> HandleRead(const FrameHeader& h);
    std::optional<Answer> HandleLevelPoll(const FrameHeader& h);
    // Applies the frame-counted faults to the answer about to go out (with m_mutex held).
    void StrikeFaults(std::optional<Answer>& answer);
    void UnplugFromThread();
    Bytes SystemData(int item, int program) const;
    Bytes Ack(const FrameHeader& h) const;
    Bytes Data(const FrameHeader& h, const Bytes& payload) const;
    void Send(const Answer& answer);
    void WriteAll(const uint8_t* data, size_t size);
    // Sleeps on the processor's thread; false when it is being stopped.
    bool Pause(std::chrono::steady_clock::time_point until);
    void CloseDescriptors();
    std::array<uint8_t, 12> LevelsLocked() const;

    const int m_nModel;
    const int m_nDeviceId;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    CSimWorker m_worker;
    bool m_bStopping = false;
    int m_master = -1;
    int m_slave = -1;
    std::string m_strSlavePath;

    std::array<PackedProgram, kPrograms + 1> m_programs;
    SimSettings m_settings;
    SimFaults m_faults;
    bool m_bCorruptNext = false;
    bool m_bUnplugged = false;
    bool m_bUnplugNow = false; // the processor's thread only
    int m_nWithheld = 0;
    int m_nSpoiled = 0;
    int m_nDropped = 0;
    bool m_bLineTime = false;
    std::string m_strIdent;
    std::string m_strModel;
    std::vector<LoggedFrame> m_log;
    size_t m_nBadFrames = 0;
    std::vector<LoggedFrame> m_sent;
    std::function<void(const LoggedFrame&)> m_observer;
    int m_nFramesSinceFaults = 0;
    int m_nChannelWritesSinceFaults = 0;

    // Receiving.
    Bytes m_rx;
    std::chrono::steady_clock::time_point m_lastRx{};
    // With the line's time: when the bytes received so far have all crossed the line, and when
    // the line towards the PC is free again.
    std::chrono::steady_clock::time_point m_rxLineDone{};
    std::chrono::steady_clock::time_point m_txLineFree{};
    std::chrono::steady_clock::time_point m_lastFrame{};
    // The link's idle watch: unasked reports go out once per connection.
    int m_nPollsInARow = 0;
    std::vector<int> m_unasked;
    std::chrono::steady_clock::time_point m_lastSend{};
    std::chrono::steady_clock::time_point m_nextSendAllowed{};
    unsigned m_nLevelTick = 0;
    uint32_t m_nGarbageSeed = 12345;
};
