#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal for port tests: the test plays the device on the master side. Like the
// simulated processor it keeps a slave descriptor open, so the master sees no hang-up while
// the port under test is closed.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    void WriteMaster(const std::vector<uint8_t>& bytes);
    // Reads from the master until count bytes have come or nothing more comes for a while.
    std::vector<uint8_t> ReadMaster(size_t count);
    // The device goes away: the master side closes.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Every byte value, so that any translation on the way (line discipline, Telnet) shows.
inline std::vector<uint8_t> AllByteValues()
{
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = uint8_t(i);
    return bytes;
}
