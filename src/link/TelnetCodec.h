#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The bytes of a Telnet connection that carries a serial line (the COM-port option): data with
// 0xFF doubled, option negotiation, and sub-negotiations of the COM-port option. One codec per
// connection and direction of roles: the client is the program, the server the device server
// (or the simulator standing in for one).
namespace Telnet {
inline constexpr uint8_t kIAC = 255;
inline constexpr uint8_t kDONT = 254;
inline constexpr uint8_t kDO = 253;
inline constexpr uint8_t kWONT = 252;
inline constexpr uint8_t kWILL = 251;
inline constexpr uint8_t kSB = 250;
inline constexpr uint8_t kSE = 240;

inline constexpr uint8_t kOptionBinary = 0;
inline constexpr uint8_t kOptionSuppressGoAhead = 3;
inline constexpr uint8_t kOptionComPort = 44;

// Sub-negotiation commands of the COM-port option as the client sends them; the server answers
// each with its code plus kServerReply.
enum ComPortCommand : uint8_t {
    kSignature = 0,
    kSetBaudRate = 1,
    kSetDataSize = 2,
    kSetParity = 3,
    kSetStopSize = 4,
    kSetControl = 5,
    kNotifyLineState = 6,
    kNotifyModemState = 7,
    kFlowControlSuspend = 8,
    kFlowControlResume = 9,
    kSetLineStateMask = 10,
    kSetModemStateMask = 11,
    kPurgeData = 12,
};
inline constexpr uint8_t kServerReply = 100;

// Values of the COM-port commands this program uses.
inline constexpr uint8_t kParityNone = 1, kParityOdd = 2, kParityEven = 3, kParityMark = 4,
                         kParitySpace = 5;
inline constexpr uint8_t kStopOne = 1, kStopTwo = 2, kStopOneAndHalf = 3;
inline constexpr uint8_t kControlNoFlow = 1, kControlXonXoff = 2, kControlHardware = 3,
                         kControlBreakOn = 5, kControlBreakOff = 6;
inline constexpr uint8_t kPurgeBoth = 3;
} // namespace Telnet

class CTelnetCodec
{
public:
    enum class Role { client, server };
    // A sub-negotiation of the COM-port option: its command and value bytes (unescaped).
    struct ComPortMessage
    {
        uint8_t command = 0;
        std::vector<uint8_t> value;
        bool operator==(const ComPortMessage&) const = default;
    };
    enum class OptionState { off, asked, on, refused };

    explicit CTelnetCodec(Role role);

    // Data bytes as they go on the wire: 0xFF doubled, appended to wire.
    static void Escape(std::span<const uint8_t> data, std::vector<uint8_t>& wire);
    // A negotiation (IAC verb option) and a COM-port sub-negotiation, value escaped.
    static std::vector<uint8_t> Negotiation(uint8_t verb, uint8_t option);
    static std::vector<uint8_t> ComPort(uint8_t command, std::span<const uint8_t> value);

    // What the client says first: it will speak the COM-port option and asks for an 8-bit
    // clean line both ways. Marks the options as asked.
    std::vector<uint8_t> Opening();

    // Takes wire bytes in place: the data bytes are moved to the front and counted; commands
    // are consumed (answers to the other side queue up for TakeReplies, COM-port
    // sub-negotiations for TakeComPortMessages). Its state runs on across calls, so a command
    // may be split between reads.
    size_t Decode(uint8_t* bytes, size_t size);

    std::vector<uint8_t> TakeReplies();
    std::vector<ComPortMessage> TakeComPortMessages();

    // The COM-port option on our side (client) or the other's (server).
    OptionState ComPortState() const;

private:
    enum class State { data, command, option, sub, subCommand };
    void OnNegotiation(uint8_t verb, uint8_t option);
    void OnSubNegotiation();
    bool WeMay(uint8_t option) const;
    bool TheyMay(uint8_t option) const;

    Role m_role;
    State m_state = State::data;
    uint8_t m_verb = 0;
    std::vector<uint8_t> m_sub;
    std::array<OptionState, 256> m_us{};   // options on our side (WILL/WONT we send)
    std::array<OptionState, 256> m_them{}; // options on their side (DO/DONT we send)
    std::vector<uint8_t> m_replies;
    std::vector<ComPortMessage> m_comPort;
};
