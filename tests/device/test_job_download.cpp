// Downloading jobs into the emulator and exporting them back: a DXF round trip, resends, the
// store's refusals, cancel, and qxlaser-cli device send/export.
#include "link_fixture.h"

#include "cli_commands.h"
#include "dqk_laser.h"
#include "extents.h"
#include "file_io.h"
#include "file_store.h"
#include "generate_job.h"
#include "job_download.h"
#include "job_file.h"
#include "number_text.h"
#include "open_drawing.h"
#include "test_paths.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <sstream>

namespace qx::test {

namespace {

// Records the bar and cancels once cancelAfter blocks were taken (never when negative).
class RecordingProgress : public DownloadProgress {
public:
    std::string statusLine;
    int32_t maximum = -1;
    std::vector<int32_t> values;
    // With 1, the first poll raises asked to 1 and passes; the second raises it to 2 and cancels.
    // A negative value stops the test before asked is counted, so such a run leaves asked at 0.
    int cancelAfter = -1;
    int asked = 0;

    void Begin(const std::string& line, int32_t max) override
    {
        statusLine = line;
        maximum = max;
    }
    void Advance(int32_t value) override { values.push_back(value); }
    bool CancelRequested() override { return cancelAfter >= 0 && ++asked > cancelAfter; }
};

// Test data in which a lost, doubled or swapped block shows up. The i / 508 term adds the block's
// index, so block n starts with 205 * n mod 256: 0, 205, 154 and so on, with no repeat within the
// first 256 blocks.
std::vector<uint8_t> Bytes(size_t size)
{
    std::vector<uint8_t> job(size);
    for (size_t i = 0; i < size; ++i) job[i] = static_cast<uint8_t>((i * 13 + i / 508) & 0xFF);
    return job;
}

// What the controller should hold after a download: whole blocks, with zeros after the last job
// byte. A job of 2049 bytes takes 5 blocks and is compared as 2540 bytes; one that fills its
// blocks exactly comes back unchanged.
std::vector<uint8_t> Padded(std::vector<uint8_t> job)
{
    job.resize(JobBlockCount(job.size()) * JobBlockBytes, 0);
    return job;
}

// Shortest distance from p to the path's segments. Points count from 1, and PointXY[1] is read
// without a check, so the path needs at least one point. Starting from that vertex gives a
// one-point path a distance as well.
double DistanceToPath(const zPoint& p, const zPolyLine& path)
{
    double best = std::hypot(p.X - path.PointXY[1].X, p.Y - path.PointXY[1].Y);
    for (int32_t i = 2; i <= path.PointCount; ++i) {
        const zPoint& a = path.PointXY[static_cast<size_t>(i - 1)];
        const zPoint& b = path.PointXY[static_cast<size_t>(i)];
        const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
        // t is the foot of the perpendicular, clamped to the segment. For p (3, 4) and a segment
        // from (0, 0) to (10, 0), t is 30 / 100 = 0.3 and the distance 4. Two equal points give l2
        // = 0; t = 0 then avoids dividing by zero and measures to a.
        const double t = l2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy));
    }
    return best;
}

// Live polylines of the cut layers (what a whole-drawing job cuts), shifted by (dx, dy).
std::vector<zPolyLine> CutPaths(const Drawing& d, double dx = 0, double dy = 0)
{
    std::vector<zPolyLine> out;
    for (int layer = 0; layer < 8; ++layer) {
        const LayerList& l = d.List(layer);
        // l[0] holds the number of entries and the polyline numbers follow from index 1, hence the
        // loop from 1 up to and including l[0].
        for (int32_t k = 1; k <= l[0]; ++k) {
            const zPolyLine& p = d.Poly(l[static_cast<size_t>(k)]);
            if ((p.PSW & WholeDrawing.mask) != WholeDrawing.match || p.PointCount < 2) continue;
            // The shift is applied to a copy, so the drawing can be compared again later with
            // other offsets.
            zPolyLine q = p;
            for (int32_t i = 1; i <= q.PointCount; ++i) {
                q.PointXY[static_cast<size_t>(i)].X += dx;
                q.PointXY[static_cast<size_t>(i)].Y += dy;
            }
            out.push_back(std::move(q));
        }
    }
    return out;
}

// Every vertex of each side lies within tol of some path of the other side.
void ExpectSameCutPaths(const std::vector<zPolyLine>& original, const std::vector<zPolyLine>& back, double tol)
{
    // With an empty side there would be nothing to compare against, so both must hold paths before
    // the loops start. A failed ASSERT leaves this helper but not the calling test, which goes on
    // with its next check.
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(back.empty());
    // Vertices are measured against segments rather than against other vertices, so a path may
    // come back with different points along the same line and still match.
    auto nearest = [](const zPoint& p, const std::vector<zPolyLine>& paths) {
        double best = 1e300;
        for (const zPolyLine& q : paths) best = std::min(best, DistanceToPath(p, q));
        return best;
    };
    size_t checked = 0;
    // This direction finds paths that were lost on the way; the loop after it finds paths that
    // were added or moved. One direction alone would miss the other kind of error.
    for (size_t k = 0; k < original.size(); ++k)
        for (int32_t i = 1; i <= original[k].PointCount; ++i, ++checked)
            ASSERT_LE(nearest(original[k].PointXY[static_cast<size_t>(i)], back), tol) << "original path " << k << " vertex " << i;
    for (size_t k = 0; k < back.size(); ++k)
        for (int32_t i = 1; i <= back[k].PointCount; ++i, ++checked)
            ASSERT_LE(nearest(back[k].PointXY[static_cast<size_t>(i)], original), tol) << "exported path " << k << " vertex " << i;
    EXPECT_GT(checked, 0u);
}

} // namespace

class JobDownloadTest : public LinkTest {
protected:
    // Points at the controller opened in SetUp, so tests can set faults on it and look at its
    // packets and files.
    ControllerEmulator* c = nullptr;
    RecordingProgress progress;

    void SetUp() override
    {
        c = &OpenController();
        ASSERT_EQ(Dev_Refresh(link), xr::Ok); // the table gives the free space
        // Opening the controller and reading the table send packets of their own. Dropping them
        // lets the tests count packets from zero, such as the single FF 06 00 expected after a cut
        // end answer.
        c->packets.clear();
    }
    JobSendResult Download(const std::vector<uint8_t>& job, const std::string& name = "JOB")
    {
        JobRequest req;
        req.name = name;
        return DownloadJob(link, job, req, &progress);
    }
    // Counts the packets that begin with these bytes. Comparing the sizes first keeps std::equal
    // from reading past the end of a packet shorter than head.
    size_t PacketsStartingWith(std::vector<uint8_t> head) const
    {
        return static_cast<size_t>(std::count_if(c->packets.begin(), c->packets.end(), [&](const std::vector<uint8_t>& p) {
            return p.size() >= head.size() && std::equal(head.begin(), head.end(), p.begin());
        }));
    }
    // Blocks carry no mark to search for, so they are told apart by their length. Resent blocks
    // count again, and the last block counts too because it goes out at full size.
    size_t BlocksSent() const
    {
        return static_cast<size_t>(
            std::count_if(c->packets.begin(), c->packets.end(), [](const std::vector<uint8_t>& p) { return p.size() == JobBlockBytes; }));
    }
};

class DxfRoundTrip : public JobDownloadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DxfRoundTrip, SentExportedAndReadBackWithinOneMotorStep)
{
    QX_REQUIRE_CORPUS(GetParam());
    Drawing original;
    dqkLaser lib;
    // Only a file that can't be opened stops the test here; other read results go on as long as
    // the drawing has something to output.
    ASSERT_NE(OpenDrawing(original, machine, lib, Corpus(GetParam())).status, ReadStatus::CannotOpen);
    ASSERT_TRUE(HasOutput(original));
    zPoint start;
    // SendJob calls this after its checks have passed, so the job is made with the machine values
    // those checks took from the controller. Start is captured by reference because the comparison
    // at the end needs the corner used here.
    const JobSource source = [&](const DeviceLink& l) -> std::optional<std::vector<uint8_t>> {
        // The extents must be up to date before the start corner is taken from them.
        CalcDrawSize(original);
        start = {original.DrawSize.minx, original.DrawSize.maxy};
        JobOptions opt;
        opt.start = start;
        opt.SpeedFactor = l.SpeedFactor;
        JobServices svc;
        svc.lib = &lib;
        lib.PulseWidth = machine.MmPerPulseY();
        // The signature goes in front of the generated stream; a job file without it is refused
        // when it is sent. The fixed seed keeps the bytes the same from run to run.
        const Signature sig = MakeSignature(SeededNibbles(7));
        std::vector<uint8_t> file(sig.begin(), sig.end());
        const std::vector<uint8_t> stream = GenerateJobBytes(original, machine, opt, svc);
        file.insert(file.end(), stream.begin(), stream.end());
        return file;
    };

    // The request has no name and the store is empty, so the first default name, 001, is expected.
    const JobSendResult sent = SendJob(link, JobRequest{}, source, &progress);
    ASSERT_EQ(sent.end, JobSendEnd::Done) << sent.message;
    EXPECT_EQ(sent.name, "001");
    EXPECT_TRUE(sent.message.empty());
    // The status line counts half a KB for a block, so 5 blocks read as 2.5KB.
    EXPECT_EQ(progress.statusLine, "正在传送数据……(共" + FormatNumber(static_cast<double>(sent.blocks) * 0.5) + "KB)");
    // The checks read the controller's system parameters: 266.67 steps per mm.
    EXPECT_NEAR(machine.PulsePerMmX(), 6400.0 / 24.0, 1e-9);

    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    ASSERT_EQ(link.DevFiles.size(), 1u);
    EXPECT_EQ(link.DevFiles[0].Name, PadJobName("001"));
    EXPECT_EQ(link.DevFiles[0].Blocks, static_cast<int32_t>(sent.blocks));
    EXPECT_EQ(link.DevStore.CurrentNo, sent.fileNo);

    Drawing back;
    const ReadResult r = ExportToDrawing(link, back);
    ASSERT_TRUE(r.Ok()) << (r.messages.empty() ? "" : r.messages[0]);
    // Positions come back from the job's start corner.
    const double step = std::max(1 / machine.PulsePerMmX(), 1 / machine.PulsePerMmY());
    // The exported paths are relative to the start corner, so they are moved by start before they
    // are compared with the original.
    ExpectSameCutPaths(CutPaths(original), CutPaths(back, start.X, start.Y), step);
    EXPECT_EQ(CutPaths(back).size(), CutPaths(original).size()); // no two paths of these files touch
    EXPECT_GT(back.LayerOrder[0], 0);
    EXPECT_GT(back.DrawSize.maxx, back.DrawSize.minx);
}

// The name function gives "Polylines" for every index but 0. GoogleTest needs unique names within
// a suite, so a third drawing needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Corpus, DxfRoundTrip,
                         ::testing::Values("dxf/npmdxf_circlesellipsesarcs.dxf", "dxf/dxfparser_polylines.dxf"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return row.index == 0 ? "Curves" : "Polylines"; });

TEST_F(JobDownloadTest, StatusTwoStormStillStoresTheExactBytes)
{
    // The fault counts refusals over the whole download, so block 0 takes all 20 of them and is
    // accepted on its 21st try. One more refusal would end the download.
    c->faults.rejectBlocks = BlockTransfer::MaxResends; // the most a block may be refused in a row
    c->faults.unsolicitedAfterPackets = 6; // the panel picks another file mid-download
    c->faults.unsolicited = {0x11, 0};
    // 2049 bytes: four full blocks and a fifth with 17 bytes, so the padding of the last block is
    // tested too.
    const std::vector<uint8_t> job = Bytes(4 * 508 + 17);
    const JobSendResult r = Download(job, "STORM");
    ASSERT_EQ(r.end, JobSendEnd::Done) << r.message;
    ASSERT_EQ(c->Files().size(), 1u);
    EXPECT_EQ(c->Files()[0].data, Padded(job));
    // 5 blocks taken and 20 refused; a resend or continue mark after each but the last.
    EXPECT_EQ(BlocksSent(), 25u);
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x02, 0x00}), 24u);
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x03, 0x00}), 1u);
    // The bar's maximum is one above the 5 blocks, and the reported values stop at 5.
    EXPECT_EQ(progress.maximum, 6);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(progress.values.back(), 5);
    EXPECT_LE(*std::max_element(progress.values.begin(), progress.values.end()), 5);
    // The end mark's answer listed the file and made it current.
    ASSERT_EQ(link.DevFiles.size(), 1u);
    EXPECT_EQ(link.DevFiles[0].Name, PadJobName("STORM"));
    EXPECT_EQ(link.DevStore.CurrentNo, r.fileNo);
}

TEST_F(JobDownloadTest, EndlessStatusTwoEndsWithTheDownloadError)
{
    // Far above MaxResends, so the sender has to give up by itself. The first try plus MaxResends
    // repeats gives the block count expected below.
    c->faults.rejectBlocks = 1000;
    const JobSendResult r = Download(Bytes(2 * 508));
    EXPECT_EQ(r.end, JobSendEnd::Failed);
    // The number is the decimal character code of the controller's status: "2" is 50, just as "F"
    // gives 70 in the refusal cases.
    EXPECT_EQ(r.message, "下载数据出错，请重试错误号：50");
    EXPECT_EQ(BlocksSent(), static_cast<size_t>(BlockTransfer::MaxResends) + 1);
    EXPECT_TRUE(c->Files().empty());
}

TEST_F(JobDownloadTest, ResentBlockIsTheSameBlock)
{
    c->faults.rejectBlocks = 1;
    const std::vector<uint8_t> job = Bytes(3 * 508);
    ASSERT_EQ(Download(job).end, JobSendEnd::Done);
    // header, block 0 (refused), FF 02 00, block 0, FF 02 00, block 1, FF 02 00, block 2, FF 03 00
    ASSERT_EQ(c->packets.size(), 9u);
    // Packet 1 is the refused block and packet 3 its resend. The sender must not move on to the
    // next block until this one is taken.
    EXPECT_EQ(c->packets[1], c->packets[3]);
    EXPECT_EQ(c->packets[2], (std::vector<uint8_t>{0xFF, 0x02, 0x00}));
    EXPECT_EQ(c->packets[8], (std::vector<uint8_t>{0xFF, 0x03, 0x00}));
    // 3 * 508 bytes fill the blocks exactly, so the stored data needs no padding to compare equal.
    EXPECT_EQ(c->Files()[0].data, job);
}

TEST_F(JobDownloadTest, EndAnswerCutShortStillListsTheNewFile)
{
    // The block's status answer passes; the end mark's 34-byte entry arrives cut to 29 bytes.
    c->faults.nextAnswers = {{EmulatorFaults::Answer::CutShort, 0}, {EmulatorFaults::Answer::CutShort, 5}};
    // 300 bytes fit in one block, so a single block status comes before the end mark's answer. A
    // longer job would need more passing answers queued before the cut one.
    const JobSendResult r = Download(Bytes(300), "CUT");
    ASSERT_EQ(r.end, JobSendEnd::Done);
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x06, 0x00}), 1u); // the table was read again
    ASSERT_EQ(link.DevFiles.size(), 1u);
    EXPECT_EQ(link.DevFiles[0].Name, PadJobName("CUT"));
    // The file number can't be taken from the cut entry, so it has to agree with the table that
    // was read again.
    EXPECT_EQ(r.fileNo, link.DevFiles[0].FileNo);
    EXPECT_EQ(link.DevStore.CurrentNo, r.fileNo);
}

TEST_F(JobDownloadTest, CancelSendsTheCancelMarkAfterTheBlockInProgress)
{
    // One poll passes and the second cancels, so two of the five blocks go out.
    progress.cancelAfter = 1;
    const JobSendResult r = Download(Bytes(5 * 508));
    EXPECT_EQ(r.end, JobSendEnd::Cancelled);
    EXPECT_TRUE(r.message.empty());
    ASSERT_GE(c->packets.size(), 3u);
    EXPECT_EQ(c->packets.back(), (std::vector<uint8_t>{0xFF, 0x16, 0x00}));
    // Without the end mark the controller doesn't keep the file, which is why the store is still
    // empty.
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x03}), 0u);
    // The cancel mark directly follows a block: no resend or continue mark goes between them.
    EXPECT_EQ(c->packets[c->packets.size() - 2].size(), 508u);
    EXPECT_EQ(BlocksSent(), 2u);
    EXPECT_TRUE(c->Files().empty());
    // A cancelled download has to leave the link free, with no talk open, no answer awaited and no
    // lock held, or the next command would find it busy.
    EXPECT_FALSE(link.Talking || link.AwaitAnswer || link.CommLock);
}

TEST_F(JobDownloadTest, CableUnpluggedMidDownloadSaysSoInsteadOfErrorNumberZero)
{
    // A local struct can't reach the fixture's members, so it is given a pointer to the port. Its
    // Advance replaces the recording one, so values stays empty in this test.
    struct Unplug : RecordingProgress {
        VirtualPort* port = nullptr;
        void Advance(int32_t v) override
        {
            if (v == 2) port->Unplug(1);
        }
    } unplug;
    unplug.port = &port;
    JobRequest req;
    req.name = "GONE";
    const JobSendResult r = DownloadJob(link, Bytes(6 * 508), req, &unplug);
    EXPECT_EQ(r.end, JobSendEnd::Failed);
    EXPECT_NE(r.last.result, xr::Ok);
    // With the cable out there is no status character to put into the error number, so the
    // operator is told about the link instead.
    EXPECT_EQ(r.message, LinkFailedText);
    EXPECT_TRUE(c->Files().empty());
    EXPECT_FALSE(link.CommLock || link.Talking || link.AwaitAnswer);
}

TEST_F(JobDownloadTest, PollingIsOffDuringTheDownloadAndBackAfter)
{
    link.PollEnabled = true;
    struct Watch : RecordingProgress {
        DeviceLink* link = nullptr;
        bool sawPolling = false;
        // Once polling has been seen, the flag stays set, so a single report with polling on is
        // enough to fail the test.
        void Advance(int32_t) override { sawPolling = sawPolling || link->PollEnabled; }
    } watch;
    watch.link = &link;
    JobRequest req;
    req.name = "POLL";
    ASSERT_EQ(DownloadJob(link, Bytes(1000), req, &watch).end, JobSendEnd::Done);
    EXPECT_FALSE(watch.sawPolling);
    EXPECT_TRUE(link.PollEnabled);
}

// How the store or the table refuses a download, and what the operator is told.
struct RefusalCase {
    const char* name;
    // Runs after the fixture has read the table, so a case decides whether the link knows of the
    // change. Without another Dev_Refresh the link still goes by the old table and the controller
    // has to refuse.
    std::function<void(ControllerEmulator&, DeviceLink&)> setUp;
    JobSendEnd end;
    std::string message;
    const char* question; // asked of the operator, or nullptr
    // True when the refusal comes from the controller, which needs the FF 01 header to answer.
    // False when the link's own table is enough to stop the download before that.
    bool headerSent;
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const RefusalCase& rc, std::ostream* os) { *os << rc.name; }

class DownloadRefusal : public JobDownloadTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DownloadRefusal, EndsWithItsMessage)
{
    const RefusalCase& rc = GetParam();
    rc.setUp(*c, link);
    // Taken after setUp, so files added by the case itself don't count as a change.
    const size_t filesBefore = c->Files().size();
    // 3000 bytes need 6 blocks. The NoRoom case leaves 5 free, one too few.
    const JobSendResult r = Download(Bytes(3000), "NEW");
    EXPECT_EQ(r.end, rc.end);
    EXPECT_EQ(r.message, rc.message);
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x01}), rc.headerSent ? 1u : 0u);
    EXPECT_EQ(c->Files().size(), filesBefore);
    if (rc.question != nullptr) {
        ASSERT_FALSE(ui.questions.empty());
        EXPECT_NE(ui.questions.back().find(rc.question), std::string::npos) << ui.questions.back();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, DownloadRefusal,
    ::testing::Values(
        RefusalCase{"FullAt240Files",
                    [](ControllerEmulator& c, DeviceLink&) {
                        // The table isn't read again, so the link still believes the store is
                        // empty and sends the header; the refusal is the controller's.
                        for (int i = 0; i < 240; ++i) c.AddFile("F" + std::to_string(i), {1});
                    },
                    JobSendEnd::StoreFull, StoreFullText, nullptr, true},
        RefusalCase{"InvalidStoreRereadsTheTableWhichOffersFormatting",
                    [](ControllerEmulator& c, DeviceLink&) { c.InvalidateStore(); }, JobSendEnd::StoreInvalid, "",
                    "警告：格式化将丢失设备存储器上的所有数据。", true},
        RefusalCase{"NameTaken",
                    [](ControllerEmulator& c, DeviceLink& l) {
                        c.AddFile("NEW", {1});
                        // Here the link must know the name, so the table is read again and the
                        // download stops before the header.
                        Dev_Refresh(l);
                    },
                    JobSendEnd::NameTaken, "指定的文件名NEW已存在。请指定另一文件名。", nullptr, false},
        RefusalCase{"NoRoom", [](ControllerEmulator&, DeviceLink& l) { l.DevStore.Free = 5; }, JobSendEnd::NoRoom, NoRoomText,
                    nullptr, false},
        RefusalCase{"OtherStatusGivesItsNumber",
                    [](ControllerEmulator& c, DeviceLink& l) {
                        // The table still shows room the controller no longer has: it answers "F".
                        c.AddFile("BIG", std::vector<uint8_t>(16382 * JobBlockBytes, 1));
                        // The pretended free space gets the job past the link's own check, so that
                        // the controller's answer is what ends it.
                        l.DevStore.Free = 100;
                    },
                    JobSendEnd::Failed, "下载数据出错，请重试错误号：70", nullptr, true}),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

TEST_F(JobDownloadTest, InvalidStoreIsAlsoToldByTheAnswerRouting)
{
    c->InvalidateStore();
    EXPECT_EQ(Download(Bytes(100)).end, JobSendEnd::StoreInvalid);
    // This message comes on top of the result, whose own message is empty for an invalid store.
    EXPECT_NE(std::find(ui.messages.begin(), ui.messages.end(), "存储器无效，请格式化！"), ui.messages.end());
    EXPECT_TRUE(link.DevFiles.empty());
}

TEST_F(JobDownloadTest, SendJobStopsAtTheChecksAndAtNothingToOutput)
{
    bool made = false;
    // Stands for a drawing without output. It notes that it was called, which shows whether
    // SendJob got past its checks.
    const JobSource empty = [&](const DeviceLink&) -> std::optional<std::vector<uint8_t>> {
        made = true;
        return std::nullopt;
    };
    JobSendResult r = SendJob(link, JobRequest{}, empty);
    EXPECT_TRUE(made);
    EXPECT_EQ(r.end, JobSendEnd::NothingToOutput);
    EXPECT_EQ(r.message, NothingToOutputText);

    made = false;
    for (int i = 0; i < 240; ++i) c->AddFile("F" + std::to_string(i), {1});
    // The table must show the 240 files, because the check under test goes by the table and not by
    // an answer to a header.
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    ui.answers = {false}; // keep the files
    r = SendJob(link, JobRequest{}, empty);
    EXPECT_EQ(r.end, JobSendEnd::NotReady);
    // A refused check ends the run before the job is made, so no work goes into a job that can't
    // be sent.
    EXPECT_FALSE(made);
    ASSERT_FALSE(ui.questions.empty());
    EXPECT_NE(ui.questions.back().find("文件数已超出额定范围(最多240个)"), std::string::npos) << ui.questions.back();
}

TEST_F(JobDownloadTest, DefaultNameSkipsNamesInTheTable)
{
    c->AddFile("001", {1});
    c->AddFile("003", {1});
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    const JobSource source = [](const DeviceLink&) -> std::optional<std::vector<uint8_t>> { return Bytes(600); };
    const JobSendResult r = SendJob(link, JobRequest{}, source);
    ASSERT_EQ(r.end, JobSendEnd::Done) << r.message;
    // 001 and 003 are taken, so the first gap is used rather than the number after the highest.
    EXPECT_EQ(r.name, "002");
    EXPECT_EQ(c->Files().back().Blocks(), 2);
}

// "确定" of the output dialog over the emulator: a drawing made into a job in memory, checked,
// sent and read back, and every way the operator or the controller can stop it.
class JobOutputTest : public JobDownloadTest {
protected:
    // Records the run and plays the operator: answers, cancel, and hooks on the way.
    struct Operator : OutputProgress {
        std::vector<std::string> asked;
        // Used up from the front, one for each question. When none are left, Ask returns the
        // default it was given.
        std::deque<bool> answers;
        int cancelAtShape = -1; // press "取消" once this many shapes were generated
        bool cancel = false;
        int32_t generatingMaximum = -1;
        // A copy of the generated file, kept to compare with the store after the run. It stays
        // empty when the run ends before the job is ready, and a later run overwrites it.
        std::vector<uint8_t> job;
        std::function<void()> onReady;
        std::function<void(int32_t)> onAdvance;

        void Generating(const std::string&, int32_t maximum) override { generatingMaximum = maximum; }
        void Generated(int32_t value) override
        {
            // Sets a flag that stays set, so the cancel is still seen if the next poll comes some
            // shapes later.
            if (cancelAtShape >= 0 && value >= cancelAtShape) cancel = true;
        }
        bool CancelRequested() override { return cancel; }
        void JobReady(std::span<const uint8_t> file) override
        {
            job.assign(file.begin(), file.end());
            if (onReady) onReady();
        }
        void Advance(int32_t value) override
        {
            if (onAdvance) onAdvance(value);
        }
        bool Ask(const std::string& text, bool defaultYes) override
        {
            // Noted before it is answered, so questions settled by the default are in the list
            // too.
            asked.push_back(text);
            if (answers.empty()) return defaultYes;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        }
    };

    Drawing d;
    dqkLaser lib;
    Operator op;

    void AddPath(const std::vector<zPoint>& points)
    {
        zPolyLine p; // points count from 1
        for (const zPoint& q : points) p.PointXY.push_back(q);
        // Slot 0 of PointXY is a placeholder and isn't counted, so PointCount is the number of
        // points passed in.
        p.PointCount = static_cast<int32_t>(points.size());
        p.Suit = "Polyline";
        AddToLayer(d, 0, AppendPolyLine(d, std::move(p)));
        // The new polyline has to be entered in the layer order as well; this is done after each
        // path so the drawing is ready to output at once.
        RebuildLayerOrder(d);
    }
    void AddRectangles(int n)
    {
        for (int i = 0; i < n; ++i) {
            const double x = 10.0 * i;
            // Rectangles 8 wide at a pitch of 10 leave a gap of 2, so they don't touch and count
            // as separate shapes. The first point is repeated to close the outline.
            AddPath({{x, 0}, {x + 8, 0}, {x + 8, 6}, {x, 6}, {x, 0}});
        }
    }
    // A closed path of many short segments: a job of several blocks.
    void AddLongPath()
    {
        std::vector<zPoint> pts;
        // 3001 points, 0.1 apart in x. The y value switches between 0 and 0.3, so neighbouring
        // segments don't lie on one line.
        for (int i = 0; i <= 3000; ++i) pts.push_back({0.1 * i, (i % 2) * 0.3});
        AddPath(pts);
    }
    // Makes a job that starts at the smallest x and largest y of the drawing. The extents are
    // recalculated here, so the paths must be added before Job is called.
    OutputJob Job(const std::string& name = "001")
    {
        OutputJob j;
        j.request.name = name;
        CalcDrawSize(d);
        j.options.start = {d.DrawSize.minx, d.DrawSize.maxy};
        return j;
    }
    JobSendResult Run(const OutputJob& j) { return RunJobOutput(link, d, lib, j, op); }
};

TEST_F(JobOutputTest, DrawingIsSentAndReadBackUnchanged)
{
    AddRectangles(3);
    const JobSendResult r = Run(Job("RECT"));
    ASSERT_EQ(r.end, JobSendEnd::Done) << r.message;
    EXPECT_EQ(op.generatingMaximum, 3);
    ASSERT_TRUE(CheckSignature(std::span<const uint8_t>(op.job)));
    ASSERT_EQ(c->Files().size(), 1u);
    EXPECT_EQ(c->Files()[0].data, Padded(op.job));
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x07}), 1u); // the read-back export
    EXPECT_TRUE(op.asked.empty());
    EXPECT_FALSE(OutputDialogStaysOpen(r));

    // Without the read-back check nothing is exported.
    c->packets.clear();
    // RECT is in the store now, so the second run needs another name or it would be refused as
    // taken.
    OutputJob noCheck = Job("RECT2");
    noCheck.verify = false;
    ASSERT_EQ(Run(noCheck).end, JobSendEnd::Done);
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x07}), 0u);
}

TEST_F(JobOutputTest, CancelDuringGenerationSendsNoHeader)
{
    AddRectangles(6);
    // The second finished shape sets the cancel flag, well before the sixth, so the job is never
    // handed to JobReady.
    op.cancelAtShape = 2;
    const JobSendResult r = Run(Job());
    EXPECT_EQ(r.end, JobSendEnd::Cancelled);
    EXPECT_TRUE(op.job.empty());
    EXPECT_EQ(PacketsStartingWith({0xFF, 0x01}), 0u);
    EXPECT_TRUE(c->Files().empty());
    EXPECT_FALSE(OutputDialogStaysOpen(r));
}

TEST_F(JobOutputTest, GeneratorProblemsAreAskedBeforeAnythingIsSent)
{
    // A top speed beyond the 16-bit speed record: the generator writes the largest and says so.
    AddRectangles(1);
    d.LayerPara[0].TopSpeed = 1e6f;
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "go on" : "cancel");
        op.asked.clear();
        // Answers the first question only; a later one would get its default.
        op.answers = {goOn};
        c->packets.clear();
        const JobSendResult r = Run(Job(goOn ? "ON" : "OFF"));
        ASSERT_FALSE(op.asked.empty());
        // rfind with position 0 looks at the very start, so the question has to begin with the
        // problems text.
        EXPECT_EQ(op.asked[0].rfind(JobProblemsText, 0), 0u) << op.asked[0];
        EXPECT_NE(op.asked[0].find(GoOnQuestionText), std::string::npos);
        EXPECT_EQ(r.end, goOn ? JobSendEnd::Done : JobSendEnd::Cancelled) << r.message;
        // Declining must stop the run before the header; going on sends exactly one.
        EXPECT_EQ(PacketsStartingWith({0xFF, 0x01}), goOn ? 1u : 0u);
    }
}

TEST_F(JobOutputTest, CorruptedStoredByteIsCaughtAndTheFileMayBeDeleted)
{
    AddRectangles(2);
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "deleted" : "kept");
        const size_t before = c->Files().size();
        // Set again for each pass so that both downloads are stored with a damaged byte.
        c->faults.corruptStoredByte = 40;
        op.answers = {remove};
        // The first pass keeps BAD1 in the store, so the second needs a different name.
        const JobSendResult r = Run(Job(remove ? "BAD2" : "BAD1"));
        EXPECT_EQ(r.end, JobSendEnd::VerifyFailed);
        EXPECT_EQ(r.message, VerifyMismatchText);
        ASSERT_FALSE(op.asked.empty());
        EXPECT_NE(op.asked.back().find(DeleteFileQuestionText), std::string::npos);
        EXPECT_EQ(r.deleted, remove);
        // The store goes from 0 to 1 file when the bad file is kept, then stays at 1 when the
        // second one is deleted.
        EXPECT_EQ(c->Files().size(), remove ? before : before + 1);
    }
}

TEST_F(JobOutputTest, RefusedHeaderKeepsTheDialogWithTheLinkMessage)
{
    AddRectangles(1);
    op.onReady = [this] { c->faults.noAnswer = true; }; // the controller goes quiet before the header
    const JobSendResult r = Run(Job());
    EXPECT_EQ(r.end, JobSendEnd::HeaderRefused);
    EXPECT_EQ(r.message, LinkFailedText);
    EXPECT_TRUE(OutputDialogStaysOpen(r));
    EXPECT_TRUE(c->Files().empty());
}

TEST_F(JobOutputTest, CablePulledMidDownloadThenARetryStoresExactlyOneFile)
{
    AddLongPath();
    // The controller stops answering once two blocks are reported, so the loss falls in the middle
    // of the download and not on the header.
    op.onAdvance = [this](int32_t v) {
        if (v == 2) c->faults.noAnswer = true;
    };
    const JobSendResult lost = Run(Job());
    ASSERT_EQ(lost.end, JobSendEnd::Failed);
    // Makes sure the job really had blocks left when the link was lost.
    EXPECT_GT(lost.blocks, 3u);
    EXPECT_EQ(lost.message, LinkFailedText);
    EXPECT_TRUE(OutputDialogStaysOpen(lost));
    EXPECT_TRUE(c->Files().empty());
    EXPECT_FALSE(link.CommLock || link.Talking || link.AwaitAnswer);

    // The cable is back: the same settings go out again.
    c->faults.noAnswer = false;
    // Left in place, the hook would silence the controller again at the second block of the retry.
    op.onAdvance = nullptr;
    // The same name can be used again because the broken download left no file behind.
    const JobSendResult again = Run(Job());
    ASSERT_EQ(again.end, JobSendEnd::Done) << again.message;
    ASSERT_EQ(c->Files().size(), 1u);
    EXPECT_EQ(c->Files()[0].data, Padded(op.job));
}

// Built on LinkTest directly because it opens its controller with its own configuration, which the
// download fixture's SetUp would not do.
TEST_F(LinkTest, OutputChecksRunAgainOnConfirm)
{
    // The controller started a job after the dialog was opened from the panel.
    EmulatorConfig config;
    config.runTimeScale = 0; // a job runs until stopped
    ControllerEmulator& c = OpenController(1, config);
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    c.PanelSelect(c.AddFile("RUN", std::vector<uint8_t>(600, 0)));
    Send({0xFF, 0x87, 0x00});
    ASSERT_TRUE(c.Running());
    // Cleared after the start command, so the last check shows that the refused run sent no packet
    // at all.
    c.packets.clear();

    Drawing d;
    zPolyLine p;
    // The first, empty point fills the unused slot 0; PointCount counts the two after it.
    p.PointXY = {{}, {0, 0}, {5, 0}};
    p.PointCount = 2;
    AddToLayer(d, 0, AppendPolyLine(d, std::move(p)));
    RebuildLayerOrder(d);
    dqkLaser lib;
    OutputProgress none;
    OutputJob job;
    job.request.name = "NEW";
    const JobSendResult r = RunJobOutput(link, d, lib, job, none);
    EXPECT_EQ(r.end, JobSendEnd::NotReady);
    EXPECT_TRUE(OutputDialogStaysOpen(r));
    EXPECT_NE(std::find(ui.messages.begin(), ui.messages.end(), "设备正在运行"), ui.messages.end());
    EXPECT_TRUE(c.packets.empty());
}

TEST(DeviceCliSend, DxfSentFilesListedAndExportedBackAsADrawing)
{
    TempDir store;
    TempDir data;
    // Each call is a full run of the command line, so nothing is kept in memory between them. The
    // files sent stay in the store directory, which is how a later call can list and export them.
    auto run = [&](std::vector<std::string> args, std::string& out, std::string& err) {
        args.insert(args.end(), {"--emulator", store.Path().string(), "--data-dir", data.Path().string()});
        std::ostringstream o, e;
        const int status = RunCli(args, o, e);
        out = o.str();
        err = e.str();
        return status;
    };
    std::string out, err;
    QX_REQUIRE_CORPUS("dxf/npmdxf_lwpolylines.dxf");
    const std::string dxf = Corpus("dxf/npmdxf_lwpolylines.dxf").string();
    ASSERT_EQ(run({"device", "send", dxf, "--name", "PLATE", "--repeat", "2", "--verify"}, out, err), 0) << err;
    EXPECT_NE(out.find("file 1 \"PLATE\""), std::string::npos) << out;
    EXPECT_NE(out.find("verified"), std::string::npos) << out;
    ASSERT_EQ(run({"device", "files"}, out, err), 0) << err;
    EXPECT_NE(out.find("1\tPLATE\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\t2\t1\t1\t"), std::string::npos) << out; // repeat 2, rows 1, cols 1

    // The same name again is refused; without a name the default is taken.
    EXPECT_EQ(run({"device", "send", dxf, "--name", "PLATE"}, out, err), 1);
    EXPECT_NE(err.find("指定的文件名PLATE已存在。请指定另一文件名。"), std::string::npos) << err;

    const std::string qxl = (data / "back.qxl").string();
    ASSERT_EQ(run({"device", "export", qxl}, out, err), 0) << err;
    EXPECT_EQ(out, "2 paths\n");
    std::ostringstream dump, dumpErr;
    ASSERT_EQ(RunCli({"dump", qxl, "--data-dir", data.Path().string()}, dump, dumpErr), 0) << dumpErr.str();
    EXPECT_NE(dump.str().find("\"n\":2"), std::string::npos) << dump.str().substr(0, 300);

    // A raw export is a job file that can be sent again.
    const std::string job = (data / "plate.job").string();
    ASSERT_EQ(run({"device", "export", job, "--file", "1"}, out, err), 0) << err;
    // No name is given and the store holds just PLATE, so the file gets the default 001 and number
    // 2.
    ASSERT_EQ(run({"device", "send", job}, out, err), 0) << err;
    EXPECT_NE(out.find("file 2 \"001\""), std::string::npos) << out;
    // A file without our signature is not sent.
    const std::string foreign = (data / "foreign.job").string();
    // WriteFileAtomically returns an error text, so an empty one means the file was written.
    ASSERT_EQ(WriteFileAtomically(foreign, std::vector<std::byte>(600, std::byte{0x41})), "");
    EXPECT_EQ(run({"device", "send", foreign}, out, err), 1);
    EXPECT_NE(err.find("not a job file"), std::string::npos) << err;
    // Sending without naming a file is an error as well.
    EXPECT_EQ(run({"device", "send"}, out, err), 1);
}

} // namespace qx::test
