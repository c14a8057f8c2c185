// The download sequence over a scripted link: blocks, resend, cancel, the end mark and every
// way it can end early.
#include "block_transfer.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace qx {
namespace {

using Packet = std::vector<uint8_t>;

// Answers from a script (then "ok"), recording every packet sent.
class ScriptedLink : public TransferLink {
public:
    // The script holds one outcome per packet, in sending order, with the header's first. An empty
    // script accepts everything.
    explicit ScriptedLink(std::deque<PacketOutcome> script = {}) : script_(std::move(script)) {}
    PacketOutcome Send(std::span<const uint8_t> packet) override
    {
        // The packet is copied because a span does not own its bytes, and the tests look at them
        // after the transfer is over.
        sent.emplace_back(packet.begin(), packet.end());
        if (script_.empty()) return {};
        // An outcome is the result of the exchange, then the status the machine returned. A
        // default one, as given when the script is empty, means success.
        const PacketOutcome o = script_.front();
        script_.pop_front();
        return o;
    }
    // The link becomes idle only through ProcessEvents, so a wait that did not call it would not
    // end.
    bool Busy() const override { return busyRounds > 0; }
    void ProcessEvents() override
    {
        ++events;
        if (busyRounds > 0) --busyRounds;
    }

    std::vector<Packet> sent;
    int events = 0;
    int busyRounds = 0;

private:
    std::deque<PacketOutcome> script_;
};

const Packet Continue = {0xFF, 0x02, 0x00};
const Packet EndMark = {0xFF, 0x03, 0x00};
const Packet CancelMark = {0xFF, 0x16, 0x00};

// Built from fixed arguments, so a second call gives the same bytes to compare with the packet
// sent.
std::array<uint8_t, DownloadHeaderBytes> Header() { return DownloadHeader("JOB", {}, 100, 100); }

// Copies block k as JobBlock cuts it, so the tests do not depend on the block size.
Packet BlockOf(const std::vector<uint8_t>& file, size_t k)
{
    const auto b = JobBlock(file, k);
    return {b.begin(), b.end()};
}

// 1000 bytes make two blocks. The continue mark goes between blocks only: after the last one the
// end mark follows directly.
TEST(Download, HeaderBlocksContinueAndEndMark)
{
    const std::vector<uint8_t> file(1000, 0x11);
    BlockTransfer seq(Header(), file);
    ScriptedLink link;
    std::vector<int32_t> progress;
    EXPECT_EQ(RunTransfer(seq, link, {}, [&](int32_t v) { progress.push_back(v); }), TransferEnd::Done);
    const auto h = Header();
    ASSERT_EQ(link.sent.size(), 5u);
    EXPECT_EQ(link.sent[0], Packet(h.begin(), h.end()));
    EXPECT_EQ(link.sent[1], BlockOf(file, 0));
    EXPECT_EQ(link.sent[2], Continue);
    EXPECT_EQ(link.sent[3], BlockOf(file, 1));
    EXPECT_EQ(link.sent[4], EndMark);
    EXPECT_EQ(progress, (std::vector<int32_t>{1, 2}));
    // The maximum is one more than the two blocks, so the progress reported here ends at 2 of 3.
    EXPECT_EQ(seq.ProgressMaximum(), 3);
}

TEST(Download, StatusTwoSendsContinueMarkThenTheSameBlockAgain)
{
    const std::vector<uint8_t> file(300, 0x22);
    BlockTransfer seq(Header(), file);
    // The header is accepted, the first block is refused once, and the packets after that get the
    // default success.
    ScriptedLink link({{}, {0, ctl::status::BlockAgain}});
    EXPECT_EQ(RunTransfer(seq, link), TransferEnd::Done);
    ASSERT_EQ(link.sent.size(), 5u);
    EXPECT_EQ(link.sent[1], BlockOf(file, 0));
    EXPECT_EQ(link.sent[2], Continue);
    EXPECT_EQ(link.sent[3], BlockOf(file, 0));
    EXPECT_EQ(link.sent[4], EndMark);
    EXPECT_EQ(seq.ProgressValue(), 1); // up, back down, up again
    EXPECT_GE(link.events, 1);
}

// The cancel question is first answered yes on its second asking, after block 1. The 2000 bytes
// need at least three blocks, so the cancel mark really cuts the file short and no end mark is
// sent.
TEST(Download, CancelEndsWithCancelMarkAfterTheCurrentBlock)
{
    const std::vector<uint8_t> file(2000, 0x33);
    BlockTransfer seq(Header(), file);
    ScriptedLink link;
    link.busyRounds = 60; // still talking for a while: the wait goes on past 51 rounds
    int asked = 0;
    EXPECT_EQ(RunTransfer(seq, link, [&] { return ++asked == 2; }), TransferEnd::Cancelled);
    ASSERT_EQ(link.sent.size(), 5u); // header, block 0, continue, block 1, cancel
    EXPECT_EQ(link.sent[3], BlockOf(file, 1));
    EXPECT_EQ(link.sent[4], CancelMark);
    // One round of events lowers the busy count by one, so 60 rounds show that the wait lasted
    // until the link was idle.
    EXPECT_GE(link.events, 60);
}

TEST(Download, EarlyEnds)
{
    // packets counts what went out before the end: 1 when the header fails, so no block follows
    // it, and 2 when the first block does.
    struct Case {
        const char* name;
        std::deque<PacketOutcome> script;
        TransferEnd end;
        size_t packets;
        std::string message;
    };
    // The number closing the message is the exchange result when that is not 0, and otherwise the
    // status as a decimal: 'E' gives 69 and '3' gives 51. An invalid store ends without a message.
    const std::vector<Case> cases = {
        // A failed exchange reports its own result, never "错误号：0".
        {"header exchange fails", {{1, 0}}, TransferEnd::HeaderRefused, 1, "下载数据出错，请重试错误号：1"},
        {"header refused by status", {{0, 'E'}}, TransferEnd::HeaderRefused, 1, "下载数据出错，请重试错误号：69"},
        {"store full", {{}, {0, ctl::status::StoreFull}}, TransferEnd::StoreFull, 2, StoreFullText},
        {"store invalid", {{}, {0, ctl::status::StoreInvalid}}, TransferEnd::StoreInvalid, 2, ""},
        {"other status", {{}, {0, '3'}}, TransferEnd::Failed, 2, "下载数据出错，请重试错误号：51"},
        {"block exchange fails", {{}, {5, 0}}, TransferEnd::Failed, 2, "下载数据出错，请重试错误号：5"},
    };
    const std::vector<uint8_t> file(100, 0x44);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockTransfer seq(Header(), file);
        ScriptedLink link(c.script);
        EXPECT_EQ(RunTransfer(seq, link), c.end);
        EXPECT_EQ(link.sent.size(), c.packets);
        EXPECT_EQ(seq.OperatorMessage(), c.message);
    }
}

// The first loop refuses block 0 twenty times and the second does the same to block 1. That makes
// 40 refusals in one transfer, which still completes because the limit applies to a single block.
TEST(Download, ResendsAreBoundedPerBlock)
{
    const std::vector<uint8_t> file(1000, 0x55);
    const PacketOutcome again{0, ctl::status::BlockAgain};
    // 20 refusals of one block in a row are resent; the count starts again for the next block.
    std::deque<PacketOutcome> script{{}};
    // Outcomes come in pairs: the refusal answers the block and the empty one answers the continue
    // mark sent before the resend. Without the second, the script would slip by one packet.
    for (int i = 0; i < BlockTransfer::MaxResends; ++i) script.push_back(again), script.push_back({});
    // These two accept the block at last and then the continue mark that leads to block 1.
    script.push_back({});
    script.push_back({});
    for (int i = 0; i < BlockTransfer::MaxResends; ++i) script.push_back(again), script.push_back({});
    BlockTransfer ok(Header(), file);
    ScriptedLink patient(script);
    EXPECT_EQ(RunTransfer(ok, patient), TransferEnd::Done);

    // The 21st refusal in a row ends with the download error and its status.
    std::deque<PacketOutcome> storm{{}};
    // The <= adds one refusal beyond the limit, 21 in all.
    for (int i = 0; i <= BlockTransfer::MaxResends; ++i) storm.push_back(again), storm.push_back({});
    BlockTransfer seq(Header(), file);
    ScriptedLink link(storm);
    EXPECT_EQ(RunTransfer(seq, link), TransferEnd::Failed);
    EXPECT_EQ(seq.OperatorMessage(), "下载数据出错，请重试错误号：50");
    // An end mark here would tell the machine that an incomplete file had arrived whole.
    EXPECT_NE(link.sent.back(), EndMark);
}

// The cancel question is asked after a refused block as well. Otherwise the operator would have to
// wait until the block was accepted or its resends ran out.
TEST(Download, CancelIsHonouredBetweenResends)
{
    const std::vector<uint8_t> file(300, 0x66);
    BlockTransfer seq(Header(), file);
    ScriptedLink link({{}, {0, ctl::status::BlockAgain}, {}, {0, ctl::status::BlockAgain}});
    int asked = 0;
    EXPECT_EQ(RunTransfer(seq, link, [&] { return ++asked == 2; }), TransferEnd::Cancelled);
    // header, block (refused), resend mark, block (refused, cancel pressed), cancel mark
    ASSERT_EQ(link.sent.size(), 5u);
    EXPECT_EQ(link.sent[4], CancelMark);
}

} // namespace
} // namespace qx
