#pragma once
#include "link/TelnetCodec.h"
#include "sim/SimWorker.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A serial device server in software: serves a serial device (the simulated processor's
// pseudo-terminal) on a TCP port, one client at a time. Raw: the bytes pass as they are.
// Telnet: the client's COM-port option is accepted, its commands answered (the settings it asks
// for are kept and echoed back), data escaped both ways. The device is opened when a client
// connects and closed when it leaves; a device that goes away ends the client's connection.
class CSimNetworkServer
{
public:
    enum class Mode { raw, telnet };

    CSimNetworkServer(std::string devicePath, Mode mode);
    ~CSimNetworkServer();
    CSimNetworkServer(const CSimNetworkServer&) = delete;
    CSimNetworkServer& operator=(const CSimNetworkServer&) = delete;

    // Listens on address:port (port 0: one the system chooses) and starts serving; false with a
    // text when it cannot.
    bool Start(const std::string& address, int port, std::string* error = nullptr);
    void Stop();
    // The port listened on and the port name a client opens ("tcp://127.0.0.1:PORT").
    int Port() const { return m_nPort; }
    std::string PortName() const;

    // Closes the client's connection now, as a device server that restarts does. Safe from any
    // thread.
    void DropClient();
    // Connections accepted so far.
    int ClientCount() const;
    // The COM-port commands received (Telnet), in order.
    std::vector<CTelnetCodec::ComPortMessage> ComPortCommands() const;
    // Waits (with a generous limit) until count commands have arrived.
    bool WaitForComPortCommands(size_t count) const;

private:
    void Run();
    void Accept();
    void EndClient();
    bool FromClient();
    bool FromDevice();
    void Answer(const CTelnetCodec::ComPortMessage& command);
    // Writes all bytes to a non-blocking descriptor; false when it cannot (the other end left).
    bool WriteAll(int fd, const uint8_t* bytes, size_t size);

    const std::string m_strDevicePath;
    const Mode m_mode;
    std::string m_strAddress;
    int m_nPort = 0;
    int m_listen = -1;
    int m_client = -1;
    int m_device = -1;
    CSimWorker m_worker;
    CTelnetCodec m_codec{CTelnetCodec::Role::server};
    std::vector<uint8_t> m_settings[Telnet::kPurgeData + 1];

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_bStopping = false;
    bool m_bDropClient = false;
    int m_nClients = 0;
    std::vector<CTelnetCodec::ComPortMessage> m_commands;
};
