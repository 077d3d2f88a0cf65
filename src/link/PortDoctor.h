#pragma once
#include "link/Frame.h"
#include "link/FrameObserver.h"
#include "link/Serial.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The connection doctor: checks a port and the processor behind it step by step and says what
// it finds in words a user acts on. The steps are plain functions over bytes and the device
// node, so that each finding can be tested; CPortDoctor carries them out on a real port.

// One finding: good or a problem, and the line that says it (with advice when a problem).
struct DoctorFinding
{
    bool good = true;
    std::string text;
};

// What came back for a frame sent.
enum class ReplyKind {
    answer,   // a good frame from the processor at the id asked
    otherId,  // a good frame, but from another device id
    echo,     // the bytes sent came back unchanged and nothing else
    badCheck, // whole frames whose check byte is wrong
    garbage,  // bytes, but no frame among them
    silence,  // nothing at all
};

struct Reply
{
    ReplyKind kind = ReplyKind::silence;
    bool echoed = false;        // the bytes sent came back in front of the rest
    std::vector<uint8_t> frame; // the first good frame, when one came
    int answeringId = 0;        // its address
};

// Sorts the bytes received after sending `sent` (the prefix and the frame) to device `id`.
Reply ClassifyReply(std::span<const uint8_t> sent, std::span<const uint8_t> received, int id);

// The finding for a reply, the question named by `what` ("the level poll").
DoctorFinding DescribeReply(const Reply& reply, const std::string& what, int id);

// The device node: exists, type, owner, group, permission, held by another process.
std::vector<DoctorFinding> CheckDeviceNode(const std::string& path);

// The identification and model from an identification answer (empty when it is too short).
struct Identity
{
    std::string ident;
    std::string model;
};
Identity IdentityOf(std::span<const uint8_t> frame);

// The wire bytes (prefix and frame) of a level poll and an identification read for id.
std::vector<uint8_t> LevelPollBytes(int id);
std::vector<uint8_t> IdentReadBytes(int id);

class CPortDoctor
{
public:
    static constexpr unsigned kAnswerWaitMs = 400;
    static constexpr unsigned kScanWaitMs = 60;
    using Report = std::function<void(const DoctorFinding&)>;

    explicit CPortDoctor(Report report) : m_report(std::move(report)) {}

    // Whether the port is opened in the kernel's RS-485 mode (see CSerial::SetRs485).
    void SetRs485(bool enable) { m_port.RequestRs485(enable); }

    // The bytes sent and what came back go to the observer too (nullptr: nowhere).
    void SetFrameObserver(IFrameObserver* observer) { m_pObserver = observer; }

    // The device path a port name stands for ("ttyUSB0" is looked for in /dev; a network port
    // name stands for itself).
    static std::string DevicePath(const std::string& portName);

    // Checks the node (not for a network port), opens the port at 9600 8N1, polls the levels and
    // reads the identification of device id; true when the processor answered.
    bool Diagnose(const std::string& portName, int id);
    // Opens the port and polls ids first to last; the ids that answer, with their identity.
    bool Scan(const std::string& portName, int first, int last,
              std::vector<std::pair<int, Identity>>& found);

private:
    bool Open(const std::string& path);
    // Sends the bytes and collects what comes until a good frame from id is complete or
    // waitMs pass.
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& bytes, int id, unsigned waitMs);
    void Say(bool good, const std::string& text) { m_report({good, text}); }

    void ReportExchange(const std::vector<uint8_t>& sent, std::span<const uint8_t> received, int id,
                        std::chrono::steady_clock::time_point sentAt);

    Report m_report;
    CSerial m_port;
    IFrameObserver* m_pObserver = nullptr;
};
