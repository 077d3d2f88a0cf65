/*
 * Tests the frame log. SummarizeFrame and SummarizeEvent give one line of words for a built or
 * received frame, or for bytes dropped with a fault. CFrameLog turns each FrameEvent into a
 * FrameLogLine holding time, direction, device id, summary and bytes, and FormatFrameLogLine lays
 * that line out in columns. CFrameLogBook keeps a bounded list of lines, hides level traffic
 * unless it is shown, takes nothing while paused, and filters what Text shows by device id.
 */
#include "link/Frame.h"
#include "link/FrameLog.h"
#include "link/FrameSummary.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// The frame log's words for frames and its book of lines.
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a frame with address 1 and keeps only the frame bytes, without the write prefix that a
// sent event carries in front of them.
Bytes Frame(uint8_t type, uint8_t program, uint8_t kind, uint8_t item, uint8_t code,
            const Bytes& payload)
{
    const auto message = BuildFrame({type, 1, program, kind, item, code}, payload);
    return Bytes(message->Frame().begin(), message->Frame().end());
}

Bytes Bytes_(const MessagePtr& message)
{
    return Bytes(message->Frame().begin(), message->Frame().end());
}

// One byte per character, with no padding.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Channels are named by letter for inputs and from 1 for outputs, and an EQ band index of 4 reads
// as band 5. Code 119 marks a read for upload. The ident "QZ_P4800_V1.0" splits into the model
// 4800 and the ident without it. Trailing spaces of a program name are trimmed.
TEST(FrameSummary, SaysWhatEachFrameAsksOrCarries)
{
    CAudio_Data set;
    set.SetAddress(1);
    set.SetName("Live");
    Bytes levels(12, 0);
    levels[0] = 7;
    levels[11] = 24;
    const struct
    {
        Bytes frame;
        std::string summary;
    } cases[] = {
        {Bytes_(BuildLevelPoll(set)), "read levels"},
        {Bytes_(BuildSystemRead(set, kSystemProgramName, 5)), "read program name 5"},
        {Bytes_(BuildSystemRead(set, kSystemDelayUnit, 0)), "read delay unit"},
        {Bytes_(BuildChannelRead(set, 0, kChannelInput, 1, 0)), "read input B whole channel"},
        {Bytes_(BuildChannelRead(set, 7, kChannelOutput, 3, 119)),
         "read output 4 whole channel for upload, program 7"},
        {Bytes_(BuildCrossover(set, 1)), "write output 2 crossover"},
        {Bytes_(BuildLimiter(set, 0)), "write output 1 limiter"},
        {Bytes_(BuildBand(set, kChannelInput, 2, 4)), "write input C EQ band 5"},
        {Bytes_(BuildChannelName(set, kChannelOutput, 7)), "write output 8 name"},
        {Bytes_(BuildChannelName(set, kChannelInput, 0)), "write input A name"},
        {Bytes_(BuildChannelParams(set, kChannelOutput, 5)), "write output 6 channel parameters"},
        {Bytes_(BuildChannelData(set, kChannelOutput, 3, 0)),
         "write output 1 whole channel, program 3"},
        {Bytes_(BuildProgramName(set, 5)), "write program name 5 \"Live\""},
        {Bytes_(BuildProgramErase(set, 5)), "write program name 5 (erase)"},
        {Frame(kTypeAck, 0, kKindOutput, 1, 7, {}), "acknowledgement (output 2 crossover)"},
        {Frame(kTypeAckAlt, 0, 0, 0, 0, {}), "acknowledgement"},
        {Frame(kTypeData, 0, kKindSystem, kSystemLevels, 0, levels),
         "levels 7 0 0 0 0 0 0 0 0 0 0 24"},
        {Frame(kTypeData, 2, kKindSystem, kSystemProgramName, 0, Text("Stage         ")),
         "program name 2 \"Stage\""},
        {Frame(kTypeData, 0, kKindSystem, kSystemIdent, 0, Text("QZ_P4800_V1.0")),
         "identification QZ_P_V1.0, model 4800"},
        {Frame(kTypeData, 0, kKindSystem, kSystemUserPrograms, 0, {12}), "user programs 12"},
        {Frame(kTypeData, 0, kKindInput, 0, 0, Bytes(64, 0)), "input A whole channel"},
        {Frame(0x77, 0, kKindSystem, 40, 0, {}), "type 77 system item 40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummarizeFrame(c.frame), c.summary) << HexBytes(c.frame);
}

TEST(FrameSummary, SaysWhyBytesWereDropped)
{
    Bytes badCheck = Frame(kTypeData, 3, kKindSystem, kSystemProgramName, 0, Text("Hall"));
    // Nine header bytes plus four payload bytes put the check byte at index 13. The correct value
    // is kept before it is spoiled.
    const uint8_t check = badCheck[13];
    badCheck[13] ^= 0x5A;
    Bytes badEnd = Frame(kTypeAck, 0, kKindSystem, 0, 0, {});
    badEnd[10] = 0x00;
    // Byte 8 is the payload length, and 0xC8 announces 200 bytes.
    const Bytes tooLong = {0xA5, 0x53, 0x01, 0x00, 0x03, 0x10, 0x00, 0x00, 0xC8, 0x00};
    const Bytes noise = {0x13, 0x37, 0x00};
    const Bytes unknown = Frame(0x77, 0, kKindSystem, 0, 0, {});
    const Bytes shortIdent = Frame(kTypeData, 0, kKindSystem, kSystemIdent, 0, Text("QZ"));

    // Builds an event with only the bytes, the fault, the action and the problem set, as an
    // observer would see it.
    const auto summary = [](const Bytes& bytes, FrameFault fault,
                            AnswerAction action = AnswerAction::RemoveHead,
                            AnswerProblem problem = AnswerProblem::None) {
        FrameEvent event;
        event.bytes = bytes;
        event.fault = fault;
        event.action = action;
        event.problem = problem;
        return SummarizeEvent(event);
    };
    // The text names both the received and the expected check byte and still summarizes the frame
    // behind them.
    EXPECT_EQ(summary(badCheck, FrameFault::badCheck),
              "bad check byte " + HexBytes(Bytes{badCheck[13]}) + ", expected " +
                  HexBytes(Bytes{check}) + ": program name 3 \"Hall\"");
    EXPECT_EQ(summary(badEnd, FrameFault::badEnd), "bad end byte 00, not AA");
    EXPECT_EQ(summary(tooLong, FrameFault::tooLong), "frame too long: announces 200 payload bytes");
    EXPECT_EQ(summary(noise, FrameFault::garbage), "garbage dropped (3 bytes)");
    EXPECT_EQ(summary(noise, FrameFault::trailing), "dropped after a frame (3 bytes)");
    EXPECT_EQ(
        summary(unknown, FrameFault::none, AnswerAction::DropFrame, AnswerProblem::UnknownType),
        "type 77 program name 0 - dropped: not an answer");
    // A short payload is reported instead of being split into an ident and a model.
    EXPECT_EQ(summary(shortIdent, FrameFault::none, AnswerAction::RemoveHead,
                      AnswerProblem::ShortPayload),
              "identification - payload too short");
}

FrameLogLine Line(const std::string& summary, bool levels = false)
{
    FrameLogLine line;
    line.summary = summary;
    line.levels = levels;
    return line;
}

std::vector<std::string> Summaries(const CFrameLogBook& book)
{
    std::vector<std::string> summaries;
    for (const FrameLogLine& line : book.Lines())
        summaries.push_back(line.summary);
    return summaries;
}

// Add returns whether the line is shown now. With room for 3, "a" falls out once "c" arrives.
TEST(FrameLogBook, KeepsTheLastLinesAndLevelTrafficOnlyWhileShown)
{
    CFrameLogBook book(3);
    EXPECT_TRUE(book.Add(Line("a")));
    EXPECT_FALSE(book.Add(Line("poll", true))); // hidden by default
    book.SetShowLevels(true);
    EXPECT_TRUE(book.Add(Line("poll", true)));
    EXPECT_TRUE(book.Add(Line("b")));
    EXPECT_TRUE(book.Add(Line("c")));
    EXPECT_EQ(Summaries(book), (std::vector<std::string>{"poll", "b", "c"}));
    book.SetShowLevels(false); // the polls kept go with them
    EXPECT_EQ(Summaries(book), (std::vector<std::string>{"b", "c"}));
    book.SetPaused(true);
    // While paused, the line is not taken at all, so "d" never shows up later.
    EXPECT_FALSE(book.Add(Line("d")));
    book.SetPaused(false);
    EXPECT_TRUE(book.Add(Line("e")));
    EXPECT_EQ(Summaries(book), (std::vector<std::string>{"b", "c", "e"}));
    book.Clear();
    EXPECT_TRUE(book.Lines().empty());
}

// Times print in seconds relative to the origin given to CFrameLog: 12345 ms after it prints as
// 12.345. A level poll is marked levels, and garbage is marked bad with no device id.
TEST(FrameLog, TurnsEventsIntoLinesOfTimeDirectionSummaryAndBytes)
{
    CAudio_Data set;
    set.SetAddress(1);
    const auto poll = BuildLevelPoll(set);
    Bytes wire(kWritePrefix.begin(), kWritePrefix.end());
    wire.insert(wire.end(), poll->Frame().begin(), poll->Frame().end());

    std::vector<FrameLogLine> lines;
    const auto origin = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    // Each event is handed to this callback as a finished line.
    CFrameLog log([&](FrameLogLine line) { lines.push_back(std::move(line)); }, origin);
    FrameEvent sent;
    sent.time = origin + std::chrono::milliseconds(12345);
    sent.direction = FrameDirection::sent;
    sent.bytes = wire;
    // The frame starts after the prefix, so the summary and id come from the frame while the bytes
    // shown still include the prefix.
    sent.frameOffset = kWritePrefix.size();
    log.OnFrame(sent);
    const Bytes noise = {0x13};
    FrameEvent dropped;
    dropped.time = origin + std::chrono::milliseconds(12400);
    dropped.bytes = noise;
    dropped.fault = FrameFault::garbage;
    log.OnFrame(dropped);

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].levels);
    EXPECT_FALSE(lines[0].bad);
    EXPECT_EQ(FormatFrameLogLine(lines[0]),
              "    12.345  id   1  send  read levels                         "
              "      FF A5 A5 A5 A2 01 00 03 03 00 00 08 00 00 00 00 "
              "00 00 00 00 AB AA");
    EXPECT_TRUE(lines[1].bad);
    EXPECT_FALSE(lines[1].levels);
    EXPECT_EQ(FormatFrameLogLine(lines[1]),
              "    12.400  id   -  recv  garbage dropped (1 byte)                  13");
}

// The id is the frame's address byte whichever way it goes, also for a frame dropped for its
// check byte; bytes that are no frame belong to no device.
TEST(FrameLog, EachLineNamesTheDeviceIdOfItsFrame)
{
    CAudio_Data set;
    set.SetAddress(7);
    const auto read = BuildSystemRead(set, kSystemDelayUnit, 0);
    Bytes sent(kWritePrefix.begin(), kWritePrefix.end());
    sent.insert(sent.end(), read->Frame().begin(), read->Frame().end());
    const auto answer = [](uint8_t address) {
        const auto message = BuildFrame({kTypeAck, address, 0, kKindSystem, 0, 0}, {});
        return Bytes(message->Frame().begin(), message->Frame().end());
    };
    Bytes badCheck = answer(3);
    // With an empty payload, the check byte sits at index 9, right after the nine header bytes.
    badCheck[9] ^= 0x01;
    struct Case
    {
        const char* name;
        Bytes bytes;
        FrameDirection direction;
        size_t frameOffset;
        FrameFault fault;
        int deviceId;
        const char* column;
    };
    const Case cases[] = {
        {"sent after its prefix", sent, FrameDirection::sent, kWritePrefix.size(), FrameFault::none,
         7, "  id   7  send  "},
        {"received", answer(250), FrameDirection::received, 0, FrameFault::none, 250,
         "  id 250  recv  "},
        {"bad check byte", badCheck, FrameDirection::received, 0, FrameFault::badCheck, 3,
         "  id   3  recv  "},
        {"garbage",
         {0xA5, 0x53, 0x09},
         FrameDirection::received,
         0,
         FrameFault::garbage,
         0,
         "  id   -  recv  "},
        {"after a frame", answer(4), FrameDirection::received, 0, FrameFault::trailing, 0,
         "  id   -  recv  "},
    };
    for (const Case& c : cases) {
        FrameEvent event;
        event.direction = c.direction;
        event.bytes = c.bytes;
        event.frameOffset = c.frameOffset;
        event.fault = c.fault;
        // LineOf is static, so one line can be built without a callback.
        const FrameLogLine line = CFrameLog::LineOf(event, event.time);
        EXPECT_EQ(line.deviceId, c.deviceId) << c.name;
        // The first 10 characters are the time column; the next 16 hold the id and the direction.
        EXPECT_EQ(FormatFrameLogLine(line).substr(10, 16), c.column) << c.name;
    }
}

FrameLogLine LineOfDevice(int deviceId, const std::string& summary, bool levels = false)
{
    FrameLogLine line = Line(summary, levels);
    line.deviceId = deviceId;
    return line;
}

// A filter shows one processor's lines (and the text export holds those, with their id); the
// lines of the others stay kept and come back with every device; every id offered counts as
// seen, also a hidden poll's.
TEST(FrameLogBook, ADeviceFilterShowsOneProcessorsLinesAndKeepsTheOthers)
{
    CFrameLogBook book;
    // Add returns whether the line is visible now. A hidden line is still kept, and its id is
    // still counted as seen.
    EXPECT_TRUE(book.Add(LineOfDevice(1, "one")));
    EXPECT_TRUE(book.Add(LineOfDevice(0, "garbage")));
    EXPECT_FALSE(book.Add(LineOfDevice(5, "poll", true)));
    book.SetDeviceFilter(2);
    // A line filtered out is still kept, because Lines ignores the filter while Text honours it.
    EXPECT_FALSE(book.Add(LineOfDevice(1, "one again")));
    EXPECT_TRUE(book.Add(LineOfDevice(2, "two")));
    EXPECT_EQ(book.DevicesSeen(), (std::set<int>{1, 2, 5}));
    EXPECT_EQ(Summaries(book), (std::vector<std::string>{"one", "garbage", "one again", "two"}));
    // Under filter 2, the id 0 garbage line is hidden too, so Text holds only "two".
    EXPECT_EQ(book.Text(), FormatFrameLogLine(book.Lines().back()) + "\n");
    EXPECT_NE(book.Text().find("  id   2  recv  two"), std::string::npos) << book.Text();

    book.SetDeviceFilter(CFrameLogBook::kAllDevices);
    std::string all;
    for (const FrameLogLine& line : book.Lines())
        all += FormatFrameLogLine(line) + "\n";
    EXPECT_EQ(book.Text(), all);
    book.SetDeviceFilter(9); // a device with no lines shows nothing
    EXPECT_EQ(book.Text(), "");
}

} // namespace
