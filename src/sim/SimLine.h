#pragma once
#include "sim/SimProcessor.h"
#include "sim/SimWorker.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Several simulated processors on one line, as on an RS-485 bus: one pseudo-terminal that a
// program opens, and behind it each processor on a pseudo-terminal of its own. Every complete
// request frame goes to the processor whose device id is in its address byte (byte 2), and to
// none when no processor has that id; whatever a processor sends goes back to the line as it
// comes. A program asks one processor at a time (the bus is half-duplex), so their answers
// never meet. Each processor keeps its own state, programs, faults and logs, and a processor
// that goes away (unplug-after) leaves the others answering; once every processor is gone the
// line closes as well.
class CSimLine
{
public:
    struct Device
    {
        int modelIndex = 3; // as CSimProcessor takes it
        int deviceId = 1;
    };

    // The ids must differ; a second processor with an id already on the line is not added.
    explicit CSimLine(const std::vector<Device>& devices);
    ~CSimLine();
    CSimLine(const CSimLine&) = delete;
    CSimLine& operator=(const CSimLine&) = delete;

    // Starts the processors and opens the line's pseudo-terminal; false with a text when it
    // cannot.
    bool Start(std::string* error = nullptr);
    void Stop();
    // The device path a program opens to talk to every processor on the line.
    std::string SlavePath() const;

    // The processor with this id, nullptr when the line has none.
    CSimProcessor* Processor(int deviceId) const;
    std::vector<int> DeviceIds() const;
    // Good frames whose address no processor on the line has (they get no answer).
    size_t UnaddressedFrameCount() const;
    // True once every processor went away by itself and the line closed.
    bool IsUnplugged() const;

private:
    using Bytes = std::vector<uint8_t>;
    struct Attached
    {
        std::unique_ptr<CSimProcessor> processor;
        int fd = -1; // the line's end of the processor's terminal; -1 once it went away
    };

    void Run();
    // Takes what the program wrote and hands each complete frame to its processor.
    void RouteFrames();
    void Deliver(const Bytes& frame);
    // Passes what a processor sent on to the line; false once the processor went away.
    bool FromProcessor(Attached& device);
    static void WriteAll(int fd, const uint8_t* data, size_t size);
    void CloseDescriptors();

    std::vector<Attached> m_devices;
    int m_master = -1;
    int m_slave = -1;
    CSimWorker m_worker;
    std::string m_strSlavePath;
    Bytes m_rx;
    std::chrono::steady_clock::time_point m_lastRx{};

    mutable std::mutex m_mutex;
    bool m_bStopping = false;
    bool m_bUnplugged = false;
    size_t m_nUnaddressed = 0;
};
