#include "link/Command.h"
#include "link/Frame.h"
#include "link/ParameterMessages.h"
#include "support/PostedMessages.h"
#include "support/PtyPair.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// The link session on a real pseudo-terminal: the test plays the processor on the master side
// and hands the port's posted events to the session as the panel's loop would.
namespace {

using Bytes = std::vector<uint8_t>;

Bytes FrameBytes(uint8_t type, uint8_t program, uint8_t kind, uint8_t item, uint8_t code,
                 const Bytes& payload)
{
    const FrameHeader header{type, 1, program, kind, item, code};
    const auto message = BuildFrame(header, payload);
    return Bytes(message->Bytes(), message->Bytes() + message->Length());
}

Bytes Ack()
{
    return FrameBytes(kTypeAck, 0, kKindSystem, 0, 0, {});
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (CSerialWnd::DefaultComMsg() == 0) CSerialWnd::SetDefaultComMsg(0xC123);
        ASSERT_EQ(link.OpenPort(pty.SlavePath(), &panel), CCommand::OpenResult::ok);
        link.SetOutputCount(4);
    }

    // The processor sends bytes; the session reads them on the port's next event. The head is
    // written first, as the pump would have done, unless the bytes come unasked.
    void Deliver(const Bytes& bytes, bool asked = true)
    {
        CSendData* head = link.Head();
        if (asked && head && head->IsUnsent()) {
            link.SendHead();
            head->SetUnsent(false);
        }
        const size_t before = panel.PostedCount();
        pty.WriteMaster(bytes);
        ASSERT_TRUE(panel.WaitForPosted(before + 1));
        HandlePortEvent();
    }

    // What the port posted last is handed to the session, as the panel's loop would.
    void HandlePortEvent()
    {
        for (const auto& posted : panel.Posted())
            if (posted.message == CCommand::PortMessage()) lastEvent = posted.wParam;
        link.OnPortEvent(lastEvent);
    }

    // Queues n level polls and writes the first.
    void QueuePolls(int n)
    {
        CAudio_Data set;
        set.SetAddress(1);
        for (int i = 0; i < n; ++i)
            link.Enqueue(BuildLevelPoll(set));
    }

    std::vector<unsigned> SentNotifications() const
    {
        std::vector<unsigned> sent;
        for (const auto& message : panel.Sent())
            sent.push_back(message.message);
        return sent;
    }

    PtyPair pty;
    PostedMessages panel;
    CCommand link;
    uintptr_t lastEvent = 0;
};

TEST_F(Session, SendHeadWritesThePrefixThenTheFrame)
{
    QueuePolls(1);
    link.SendHead();
    const Bytes expected = {0xFF, 0xA5, 0xA5, 0xA5, 0xA2, 0x01, 0x00, 0x03, 0x03, 0x00, 0x00,
                            0x08, 0,    0,    0,    0,    0,    0,    0,    0,    0xAB, 0xAA};
    EXPECT_EQ(pty.ReadMaster(expected.size()), expected);
    EXPECT_EQ(link.QueueCount(), 1); // written, waiting for its answer
}

TEST_F(Session, FrameStartIsFoundOnlyAfterFF)
{
    QueuePolls(3);
    Deliver(Ack()); // no 0xFF in front: not a frame
    EXPECT_EQ(link.QueueCount(), 3);
    Deliver(Join({{0xFF, 0xFF}, Ack()})); // further 0xFF keep the receiver ready
    EXPECT_EQ(link.QueueCount(), 2);
    Deliver(Join({{0xFF, 0x00}, Ack()})); // another byte after 0xFF: hunt again
    EXPECT_EQ(link.QueueCount(), 2);
    Deliver({0x13, 0xFF}); // 0xFF at the end of one read ...
    Deliver(Ack());        // ... and 0xA5 at the start of the next
    EXPECT_EQ(link.QueueCount(), 1);
}

TEST_F(Session, ANewConnectionForgetsAHalfFrameOfTheLastOne)
{
    // The wait limit closed the port in the middle of an answer: its first bytes were read, the
    // rest waits in the driver. The next connection starts hunting afresh with nothing stale.
    QueuePolls(2);
    const Bytes frame = Join({{0xFF}, Ack()});
    Deliver(Bytes(frame.begin(), frame.begin() + 4));
    ASSERT_TRUE(link.IsSynced());
    ASSERT_TRUE(link.ClosePort());
    pty.WriteMaster(Bytes(frame.begin() + 4, frame.end()));
    const size_t before = panel.PostedCount();
    ASSERT_EQ(link.OpenPort(pty.SlavePath(), &panel), CCommand::OpenResult::ok);
    EXPECT_FALSE(link.IsSynced());
    EXPECT_FALSE(link.SawFF());
    // The terminal may pass the old tail on just after the open has flushed its input; the new
    // connection then reads it as the garbage it is (it holds no frame start). Waiting for it
    // here keeps it from being taken for the event of the answer below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (panel.PostedCount() > before) HandlePortEvent();
    Deliver(frame); // the first answer of the new connection is taken
    EXPECT_EQ(link.QueueCount(), 1);
}

TEST_F(Session, AnUnaskedReportNeverTakesAMessageThatWasNotWritten)
{
    // The processor reports its program count while the next message waits for the pump.
    QueuePolls(2);
    const Bytes report = Join({{0xFF}, FrameBytes(kTypeData, 0, kKindSystem, 4, 0, {12})});
    Deliver(report, false);
    EXPECT_EQ(link.QueueCount(), 2);
    EXPECT_EQ(link.RxSet().UserPrograms(), 12);
    Deliver(Join({{0xFF}, Ack()})); // the answer to the head, once written, removes it
    EXPECT_EQ(link.QueueCount(), 1);
}

TEST_F(Session, AFrameInThreePiecesIsProcessedOnce)
{
    QueuePolls(3);
    const Bytes frame = Join({{0xFF}, Ack()});
    Deliver(Bytes(frame.begin(), frame.begin() + 3));
    Deliver(Bytes(frame.begin() + 3, frame.begin() + 9));
    EXPECT_EQ(link.QueueCount(), 3);
    Deliver(Bytes(frame.begin() + 9, frame.end()));
    EXPECT_EQ(link.QueueCount(), 2);
    EXPECT_EQ(link.RxCount(), 0);
}

TEST_F(Session, BadFramesAreDroppedAndTheHeadStays)
{
    QueuePolls(2);
    Bytes badCheck = Join({{0xFF}, Ack()});
    badCheck[badCheck.size() - 2] ^= 0x01;
    Bytes badEnd = Join({{0xFF}, Ack()});
    badEnd.back() = 0x00;
    // A length byte announcing more than the receive buffer holds.
    Bytes huge = {0xFF, 0xA5, 0x53, 0x01, 0x00, 0x03, 0x03, 0x00, 0x00, 0xFF};
    huge.resize(140, 0x55);
    const Bytes unknownType = Join({{0xFF}, FrameBytes(0x60, 0, kKindSystem, 0, 0, {})});
    const Bytes unknownKind = Join({{0xFF}, FrameBytes(kTypeData, 0, 9, 0, 0, {1})});
    for (const Bytes& bad : {badCheck, badEnd, huge, unknownType, unknownKind}) {
        Deliver(bad);
        EXPECT_EQ(link.QueueCount(), 2);
        EXPECT_FALSE(link.IsSynced());
    }
    Deliver(Join({{0xFF}, Ack()}));
    EXPECT_EQ(link.QueueCount(), 1);
}

// What a frame observer was told, with the bytes kept.
struct HeardFrame
{
    FrameDirection direction;
    FrameFault fault;
    Bytes bytes;
    size_t frameOffset;
    AnswerAction action;
    bool operator==(const HeardFrame&) const = default;
};

class FrameRecorder : public IFrameObserver
{
public:
    void OnFrame(const FrameEvent& event) override
    {
        heard.push_back({event.direction, event.fault,
                         Bytes(event.bytes.begin(), event.bytes.end()), event.frameOffset,
                         event.action});
    }
    std::vector<HeardFrame> heard;
};

TEST_F(Session, TheObserverHearsEveryFrameBothWaysAndWhyBadOnesWereDropped)
{
    FrameRecorder recorder;
    link.SetFrameObserver(&recorder);
    QueuePolls(1);
    const Bytes ack = Ack();
    Bytes badCheck = ack;
    badCheck[badCheck.size() - 2] ^= 0x01;
    Bytes badEnd = ack;
    badEnd.back() = 0x00;
    Bytes huge = {0xA5, 0x53, 0x01, 0x00, 0x03, 0x03, 0x00, 0x00, 0xFF};
    huge.resize(20, 0x55);
    const Bytes notAnswer = FrameBytes(kTypeRead, 0, kKindSystem, 3, 0, Bytes(8, 0));
    using D = FrameDirection;
    using F = FrameFault;
    const auto drop = AnswerAction::DropFrame;
    const auto take = AnswerAction::RemoveHead;
    const struct
    {
        Bytes delivered;
        std::vector<HeardFrame> heard;
    } cases[] = {
        {Join({{0xFF, 0xFF}, ack}), {{D::received, F::none, ack, 0, take}}},
        {Join({{0x13, 0x37, 0xFF}, ack}),
         {{D::received, F::garbage, {0x13, 0x37}, 0, drop}, {D::received, F::none, ack, 0, take}}},
        {Join({{0xFF}, badCheck}), {{D::received, F::badCheck, badCheck, 0, drop}}},
        {Join({{0xFF}, badEnd}), {{D::received, F::badEnd, badEnd, 0, drop}}},
        {Join({{0xFF}, huge}), {{D::received, F::tooLong, huge, 0, drop}}},
        {Join({{0xFF}, ack, {0x01, 0x02}}),
         {{D::received, F::none, ack, 0, take}, {D::received, F::trailing, {0x01, 0x02}, 0, drop}}},
        {Join({{0xFF}, notAnswer}), {{D::received, F::none, notAnswer, 0, drop}}},
        {{0x55, 0x66}, {{D::received, F::garbage, {0x55, 0x66}, 0, drop}}},
    };
    for (const auto& c : cases) {
        recorder.heard.clear();
        Deliver(c.delivered, false);
        EXPECT_EQ(recorder.heard, c.heard) << ::testing::PrintToString(c.delivered);
    }

    // The head as written: the prefix, then the frame.
    recorder.heard.clear();
    QueuePolls(1);
    const Bytes poll(link.Head()->Frame().begin(), link.Head()->Frame().end());
    link.SendHead();
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].direction, FrameDirection::sent);
    EXPECT_EQ(recorder.heard[0].bytes, Join({{0xFF, 0xA5, 0xA5}, poll}));
    EXPECT_EQ(recorder.heard[0].frameOffset, 3u);

    link.SetFrameObserver(nullptr);
    recorder.heard.clear();
    Deliver(Join({{0xFF}, ack}));
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(Session, GarbageFloodNeverOverrunsTheBuffers)
{
    QueuePolls(1);
    Bytes garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0xA5 : 0x99));
    Deliver(garbage);
    for (int i = 0; i < 40 && link.RxCount() != 0; ++i)
        Deliver({0x00});
    EXPECT_LE(link.RxCount(), CCommand::kRxBufferSize);
    EXPECT_EQ(link.QueueCount(), 1);
}

TEST_F(Session, SystemItemsRemoveTheHeadAndSendTheirNotifications)
{
    QueuePolls(2);
    const Bytes settings = FrameBytes(kTypeData, 0, kKindSystem, 20, 0, {1, 60});
    Deliver(Join({{0xFF}, settings}));
    EXPECT_EQ(link.QueueCount(), 1);
    EXPECT_EQ(SentNotifications(), std::vector<unsigned>{WM_LINK_SETTINGS});
    EXPECT_EQ(link.RxSet().DelayUnit(), 1);

    const std::string ident = "QZ_P2400_V1.0";
    Deliver(Join(
        {{0xFF}, FrameBytes(kTypeData, 0, kKindSystem, 21, 0, Bytes(ident.begin(), ident.end()))}));
    EXPECT_EQ(link.Ident(), "QZ_P_V1.0");
    EXPECT_EQ(link.Model(), "2400");
    EXPECT_EQ(link.QueueCount(), 0);
    // An unasked item with nothing queued removes nothing and still reports.
    Deliver(Join(
        {{0xFF}, FrameBytes(kTypeData, 0, kKindSystem, 21, 0, Bytes(ident.begin(), ident.end()))}));
    EXPECT_EQ(SentNotifications(),
              (std::vector<unsigned>{WM_LINK_SETTINGS, WM_LINK_IDENT, WM_LINK_IDENT}));
}

TEST_F(Session, LevelsArePostedNotSent)
{
    QueuePolls(1);
    const size_t before = panel.PostedCount();
    Deliver(Join({{0xFF}, FrameBytes(kTypeData, 0, kKindSystem, 3, 0, {12, 30, 5})}));
    EXPECT_EQ(link.Level(0), 8);
    EXPECT_EQ(link.Level(1), 24);
    EXPECT_EQ(link.Level(2), 5);
    EXPECT_TRUE(SentNotifications().empty());
    bool posted = false;
    for (size_t i = before; i < panel.Posted().size(); ++i)
        posted = posted || panel.Posted()[i].message == WM_LINK_LEVELS;
    EXPECT_TRUE(posted);
}

TEST_F(Session, TheLastOutputOfTheModelCompletesARead)
{
    QueuePolls(3);
    const Bytes block(80, 0);
    Deliver(Join({{0xFF}, FrameBytes(kTypeData, 0, kKindOutput, 2, 0, block)}));
    EXPECT_TRUE(SentNotifications().empty());
    Deliver(Join({{0xFF}, FrameBytes(kTypeData, 0, kKindOutput, 3, 0, block)}));
    EXPECT_EQ(SentNotifications(), std::vector<unsigned>{WM_LINK_RECALLED});
    Deliver(Join({{0xFF}, FrameBytes(kTypeData, 7, kKindOutput, 3, 119, block)}));
    ASSERT_EQ(panel.Sent().size(), 2u);
    EXPECT_EQ(panel.Sent()[1].message, WM_LINK_PROGRAM);
    EXPECT_EQ(panel.Sent()[1].wParam, 7u);
    EXPECT_EQ(link.QueueCount(), 0);
}

TEST_F(Session, WrongBlockLengthsShowTheirTexts)
{
    QueuePolls(3);
    // An input block of the wrong length still answers the head.
    Deliver(Join({{0xFF}, FrameBytes(kTypeData, 0, kKindInput, 0, 0, Bytes(10, 0))}));
    EXPECT_EQ(link.QueueCount(), 2);
    // An output block of the wrong length is dropped; only an upload's says so.
    Deliver(Join({{0xFF}, FrameBytes(kTypeData, 0, kKindOutput, 0, 0, Bytes(10, 0))}));
    Deliver(Join({{0xFF}, FrameBytes(kTypeData, 0, kKindOutput, 0, 119, Bytes(10, 0))}));
    EXPECT_EQ(link.QueueCount(), 2);
    EXPECT_EQ(SentNotifications(), (std::vector<unsigned>{WM_LINK_TEXT, WM_LINK_TEXT}));
}

TEST_F(Session, EventsOfAnEarlierOpeningAreIgnored)
{
    QueuePolls(2);
    pty.WriteMaster(Join({{0xFF}, Ack()}));
    ASSERT_TRUE(panel.WaitForPosted(1));
    const uintptr_t stale = panel.Posted().back().wParam;
    ASSERT_EQ(link.OpenPort(pty.SlavePath(), &panel), CCommand::OpenResult::ok);
    link.OnPortEvent(stale);
    EXPECT_EQ(link.QueueCount(), 2);
    EXPECT_TRUE(link.ClosePort());
    EXPECT_FALSE(link.ClosePort());
    EXPECT_FALSE(link.IsOpen());
}

TEST(SessionOpen, AMissingPortCannotBeOpened)
{
    PostedMessages panel;
    CCommand link;
    EXPECT_EQ(link.OpenPort("/nonexistent/ttyVRK", &panel), CCommand::OpenResult::cannotOpen);
    EXPECT_FALSE(link.IsOpen());
}

} // namespace
