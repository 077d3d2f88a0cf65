/*
 * Encodes and decodes the Telnet bytes of a serial line carried over a network connection. Decode
 * is a byte-level state machine whose state persists between calls: it compacts data in place,
 * hands option negotiations to OnNegotiation, which tracks each option for our side and theirs and
 * queues replies, and gathers COM-port sub-negotiations for TakeComPortMessages. Opening marks the
 * client's own requests as asked, so the other side's answers to them are taken without a reply.
 * The static helpers build outgoing bytes.
 */
#include "link/TelnetCodec.h"

#include <utility>

using namespace Telnet;

namespace {

// A sub-negotiation longer than any the COM-port option has is cut off here.
constexpr size_t kMaxSubLength = 64;

// Binary and suppress-go-ahead are allowed for both roles, whichever side asks.
bool IsCleanLineOption(uint8_t option)
{
    return option == kOptionBinary || option == kOptionSuppressGoAhead;
}

} // namespace

CTelnetCodec::CTelnetCodec(Role role) : m_role(role)
{
    m_us.fill(OptionState::off);
    m_them.fill(OptionState::off);
}

void CTelnetCodec::Escape(std::span<const uint8_t> data, std::vector<uint8_t>& wire)
{
    wire.reserve(wire.size() + data.size());
    for (uint8_t byte : data) {
        wire.push_back(byte);
        // Each 0xFF is sent twice so the receiver reads it as data, not as a command start; {0x41,
        // 0xFF} becomes {0x41, 0xFF, 0xFF}.
        if (byte == kIAC) wire.push_back(kIAC);
    }
}

std::vector<uint8_t> CTelnetCodec::Negotiation(uint8_t verb, uint8_t option)
{
    return {kIAC, verb, option};
}

std::vector<uint8_t> CTelnetCodec::ComPort(uint8_t command, std::span<const uint8_t> value)
{
    std::vector<uint8_t> wire = {kIAC, kSB, kOptionComPort};
    const uint8_t code[] = {command};
    // Command and value bytes are escaped; only the closing IAC SE stays single, so that it alone
    // ends the sub-negotiation.
    Escape(code, wire);
    Escape(value, wire);
    wire.push_back(kIAC);
    wire.push_back(kSE);
    return wire;
}

std::vector<uint8_t> CTelnetCodec::Opening()
{
    std::vector<uint8_t> wire;
    auto ask = [&](uint8_t verb, uint8_t option) {
        const auto bytes = Negotiation(verb, option);
        wire.insert(wire.end(), bytes.begin(), bytes.end());
        (verb == kWILL ? m_us : m_them)[option] = OptionState::asked;
    };
    // Five negotiations, 15 bytes: WILL COM-port, then WILL and DO for binary and for
    // suppress-go-ahead.
    ask(kWILL, kOptionComPort);
    for (uint8_t option : {kOptionBinary, kOptionSuppressGoAhead}) {
        ask(kWILL, option);
        ask(kDO, option);
    }
    return wire;
}

bool CTelnetCodec::WeMay(uint8_t option) const
{
    // The COM-port option may be on only on the client's side: a server asked to speak it refuses,
    // and a client refuses a server that offers it.
    return IsCleanLineOption(option) || (m_role == Role::client && option == kOptionComPort);
}

bool CTelnetCodec::TheyMay(uint8_t option) const
{
    return IsCleanLineOption(option) || (m_role == Role::server && option == kOptionComPort);
}

CTelnetCodec::OptionState CTelnetCodec::ComPortState() const
{
    // The client speaks the COM-port option, so its state lives in m_us; a server tracks the
    // client's in m_them.
    return m_role == Role::client ? m_us[kOptionComPort] : m_them[kOptionComPort];
}

void CTelnetCodec::OnNegotiation(uint8_t verb, uint8_t option)
{
    // An answer to what we asked is taken without a reply; only a change the other side starts
    // is answered, so that two sides never echo each other's negotiations for ever.
    const bool aboutUs = verb == kDO || verb == kDONT;
    const bool enable = verb == kDO || verb == kWILL;
    // DO and DONT concern our side, WILL and WONT theirs; a client receiving DO 44 unasked sets
    // m_us[44] on and answers WILL 44, but after Opening's WILL 44 it only sets it on.
    OptionState& state = aboutUs ? m_us[option] : m_them[option];
    const bool allowed = aboutUs ? WeMay(option) : TheyMay(option);
    const uint8_t yes = aboutUs ? kWILL : kDO;
    const uint8_t no = aboutUs ? kWONT : kDONT;
    auto reply = [&](uint8_t answer) {
        const auto bytes = Negotiation(answer, option);
        m_replies.insert(m_replies.end(), bytes.begin(), bytes.end());
    };
    if (enable) {
        if (state == OptionState::asked || state == OptionState::on) {
            state = OptionState::on;
        } else if (allowed) {
            state = OptionState::on;
            reply(yes);
        } else {
            // A disallowed option is refused each time it is asked for, so every request gets an
            // answer.
            state = OptionState::refused;
            reply(no);
        }
        return;
    }
    // A refusal of our request is recorded silently; switching off an option that was on is
    // confirmed; for an option already off or refused nothing is sent.
    if (state == OptionState::asked) {
        state = OptionState::refused;
    } else if (state == OptionState::on) {
        state = OptionState::off;
        reply(no);
    }
}

void CTelnetCodec::OnSubNegotiation()
{
    // The first byte names the option and the second the command; anything shorter or for another
    // option is dropped, and an overlong one keeps only the bytes that fit.
    if (m_sub.size() >= 2 && m_sub[0] == kOptionComPort)
        m_comPort.push_back({m_sub[1], std::vector<uint8_t>(m_sub.begin() + 2, m_sub.end())});
    m_sub.clear();
}

size_t CTelnetCodec::Decode(uint8_t* bytes, size_t size)
{
    size_t out = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = bytes[i];
        switch (m_state) {
        case State::data:
            // IAC produces no output yet; the next byte decides whether it was an escaped 0xFF or
            // a command.
            if (byte == kIAC)
                m_state = State::command;
            else
                bytes[out++] = byte;
            break;
        case State::subCommand:
            if (byte == kIAC) {
                // IAC IAC inside a sub-negotiation is one literal 0xFF of the value.
                if (m_sub.size() < kMaxSubLength) m_sub.push_back(byte);
                m_state = State::sub;
                break;
            }
            if (byte == kSE) {
                OnSubNegotiation();
                m_state = State::data;
                break;
            }
            // Anything else ends a broken sub-negotiation; the byte is taken as a command.
            m_sub.clear();
            [[fallthrough]];
        case State::command:
            // A doubled IAC yields one 0xFF; out never passes i, so writing into the same buffer
            // overwrites only bytes already read.
            if (byte == kIAC) {
                bytes[out++] = byte;
                m_state = State::data;
            } else if (byte >= kWILL && byte <= kDONT) {
                m_verb = byte;
                m_state = State::option;
            } else if (byte == kSB) {
                m_sub.clear();
                m_state = State::sub;
            } else {
                m_state = State::data; // NOP, go-ahead and the like carry nothing for us
            }
            break;
        case State::option:
            OnNegotiation(m_verb, byte);
            m_state = State::data;
            break;
        case State::sub:
            // Bytes beyond kMaxSubLength are dropped, but the sub-negotiation is still followed
            // until IAC SE.
            if (byte == kIAC)
                m_state = State::subCommand;
            else if (m_sub.size() < kMaxSubLength)
                m_sub.push_back(byte);
            break;
        }
    }
    return out;
}

std::vector<uint8_t> CTelnetCodec::TakeReplies()
{
    return std::exchange(m_replies, {});
}

std::vector<CTelnetCodec::ComPortMessage> CTelnetCodec::TakeComPortMessages()
{
    return std::exchange(m_comPort, {});
}
