// File table decoding and the file store commands against the emulator.
#include "link_fixture.h"

#include "file_store.h"

namespace qx::test {

namespace {

// Tests the controller's file table and the commands that work on its files. Decoding tests build
// answers byte by byte with TableHeader and EntryBytes and pass them to Data_traffic through
// Route, without a controller. The other tests talk to the emulator: files are added directly or
// sent by Download, and the result is checked on both sides, in the emulator's own file list and
// in the link's table, tree and label. The current file ties the commands together, since export,
// rename and delete act on it and it must be set beforehand.
std::vector<uint8_t> TableHeader(uint8_t model, uint32_t capacity, uint8_t current)
{
    // Fifteen bytes: the mark 0x06, the model, the capacity in blocks as three bytes with the low
    // one first, nine zeros, and the number of the current file, 0 for none.
    return {0x06, model, static_cast<uint8_t>(capacity & 0xFF), static_cast<uint8_t>((capacity >> 8) & 0xFF),
            static_cast<uint8_t>(capacity >> 16), 0, 0, 0, 0, 0, 0, 0, 0, 0, current};
}

std::vector<uint8_t> EntryBytes(uint8_t no, uint16_t blocks, const std::string& name, std::array<uint8_t, 3> rowSpacing)
{
    // An entry has 33 bytes: number at 0, block count at 4 and 5, name from 6 to 21, row spacing
    // from 25 to 27 and work time at 31 and 32, low bytes first.
    std::vector<uint8_t> e{no, 0, 0, 0, static_cast<uint8_t>(blocks & 0xFF), static_cast<uint8_t>(blocks >> 8)};
    std::string n = name;
    // Pads short names with zeros and cuts longer ones, which keeps the fields behind the name in
    // place.
    n.resize(16, '\0');
    e.insert(e.end(), n.begin(), n.end());
    e.insert(e.end(), {1, 1, 1});
    e.insert(e.end(), rowSpacing.begin(), rowSpacing.end());
    // The closing 0x2C, 0x01 is the work time: 0x012C = 300 seconds.
    e.insert(e.end(), {0, 0, 0, 0x2C, 0x01});
    return e;
}

void Route(DeviceLink& link, const std::vector<uint8_t>& answer)
{
    link.RecvBuf = answer;
    link.RecvLast = static_cast<int32_t>(answer.size()) - 1;
    link.Data_traffic();
}

// The raw download sequence (header, 508-byte blocks, end), with a resend on status "2".
int16_t Download(DeviceLink& link, const std::string& name, const std::vector<uint8_t>& job)
{
    std::vector<uint8_t> header{0xFF, 0x01};
    const std::string n = FileNameBytes(name);
    header.insert(header.end(), n.begin(), n.end());
    header.insert(header.end(), {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    link.SendBuf = header;
    if (const int16_t r = link.Exchange(ExchangeMode::Answer); r != xr::Ok) return r;
    // An empty job never enters this loop, so no end packet is sent for it.
    for (size_t off = 0; off < job.size(); off += 508) {
        // The last block is filled up with zeros, as blocks travel at full size.
        std::vector<uint8_t> block(508, 0);
        std::copy(job.begin() + static_cast<std::ptrdiff_t>(off),
                  job.begin() + static_cast<std::ptrdiff_t>(std::min(job.size(), off + 508)), block.begin());
        for (;;) {
            // Filled again on each attempt, because asking for a retry puts another packet into
            // SendBuf.
            link.SendBuf = block;
            const int16_t r = link.Exchange(ExchangeMode::Answer);
            if (r != xr::Ok) return r;
            if (link.DevStatus == ctl::status::BlockAgain) {
                link.SendBuf = {0xFF, 0x02, 0x00};
                link.Exchange(ExchangeMode::Answer);
                continue;
            }
            // Any other status ends the download and is returned in place of an exchange result,
            // so callers can compare the return value with StoreFull as well as with xr::Ok.
            if (link.DevStatus != 0) return link.DevStatus;
            break;
        }
        // 0x02 announces another block and 0x03 ends the file. For 1525 bytes the blocks at 0, 508
        // and 1016 are followed by 0x02 and the one at 1524 by 0x03.
        link.SendBuf = {0xFF, static_cast<uint8_t>(off + 508 < job.size() ? 0x02 : 0x03), 0x00};
        if (const int16_t r = link.Exchange(ExchangeMode::Answer); r != xr::Ok) return r;
    }
    return xr::Ok;
}

std::vector<uint8_t> Job(size_t size)
{
    std::vector<uint8_t> job(size);
    // Makes blocks differ at the same position: byte 0 is 0 but byte 508 is 3556 & 0xFF = 228, so
    // a repeated or misplaced block is found.
    for (size_t i = 0; i < size; ++i) job[i] = static_cast<uint8_t>((i * 7 + i / 509) & 0xFF);
    return job;
}

} // namespace

TEST_F(LinkTest, TableOfFifteenBytesIsAnEmptyFolder)
{
    Route(link, TableHeader(3, 2048, 0));
    EXPECT_EQ(link.DocTree.size(), 1u);
    EXPECT_EQ(link.DocSelected, 0);
    // A block counts as half a kilobyte here, so 2048 blocks are shown as 1024KB.
    EXPECT_EQ(link.InfoLabel, "总容量：1024KB\n\r已用空间：0KB\n\r可用空间：1024KB\n\r当前文件大小：0KB");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LinkTest, TableOfFourteenBytesIsAnError)
{
    auto a = TableHeader(3, 2048, 0);
    a.pop_back();
    Route(link, a);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"读取文件表出错，请重试刷新"}));
    EXPECT_EQ(link.DocTree.size(), 1u);
}

TEST_F(LinkTest, TableDecodesEntriesSpacingSignAndSpeedFactor)
{
    auto a = TableHeader(2, 1000, 9);
    const auto e1 = EntryBytes(4, 3, "ONE", {0, 0, 0x80});
    const auto e2 = EntryBytes(9, 1, "TWO", {5, 0, 0});
    a.insert(a.end(), e1.begin(), e1.end());
    a.insert(a.end(), e2.begin(), e2.end());
    a.push_back(0xEE); // a stray byte past the last whole entry
    Route(link, a);
    ASSERT_EQ(link.DevFiles.size(), 2u);
    // The three bytes 0, 0, 0x80 form 0x800000, and in the table the top bit is the sign.
    EXPECT_EQ(link.DevFiles[0].RowSpacing, -8388608);
    EXPECT_EQ(link.DevFiles[0].WorkTime, 300);
    // The slot is the position in the table, counted from 1, and not the file number: file 9 is
    // the second entry.
    EXPECT_EQ(link.DevStore.CurrentSlot, 2);
    EXPECT_EQ(link.DevStore.Used, 4);
    // The entries use 3 + 1 = 4 blocks of 1000.
    EXPECT_EQ(link.DevStore.Free, 996);
    EXPECT_FLOAT_EQ(link.SpeedFactor, 1.5f);
    EXPECT_EQ(link.DocTree[2], (ListItem{"F9", "TWO", PicFile}));
    EXPECT_EQ(link.DocSelected, 2);
    EXPECT_EQ(link.DevStore.CurrentNode, 2);
    EXPECT_EQ(link.InfoLabel, "总容量：500KB\n\r已用空间：2KB\n\r可用空间：498KB\n\r当前文件大小：0.5KB");

    // The entry of a finished download reads its spacings unsigned.
    std::vector<uint8_t> appended{0x03};
    const auto e3 = EntryBytes(12, 2, "NEW", {0, 0, 0x80});
    appended.insert(appended.end(), e3.begin(), e3.end());
    Route(link, appended);
    ASSERT_EQ(link.DevFiles.size(), 3u);
    // The same three bytes as in the first entry, but positive in this kind of answer.
    EXPECT_EQ(link.DevFiles[2].RowSpacing, 8388608);
    EXPECT_EQ(link.DevStore.CurrentNo, 12);
    EXPECT_EQ(link.DevStore.CurrentSlot, 3);
    // The new file takes 2 of the 996 free blocks and becomes the current one.
    EXPECT_EQ(link.DevStore.Free, 994);

    // A current-file message for a file not in the table keeps the slot.
    Route(link, {0x11, 200});
    EXPECT_EQ(link.DevStore.CurrentNo, 200);
    EXPECT_EQ(link.DevStore.CurrentSlot, 3);
    // Without a matching entry there is nothing to select, so the selection goes back to the root.
    EXPECT_EQ(link.DocSelected, 0);
}

TEST_F(LinkTest, DownloadedJobIsByteIdenticalWhenExportedBack)
{
    OpenController();
    const std::vector<uint8_t> job = Job(5000);
    ASSERT_EQ(Download(link, "ROUND", job), xr::Ok);
    ASSERT_EQ(link.DevFiles.size(), 1u); // from the 0x03 answer
    // Nine blocks hold 4572 bytes; the remaining 428 go into a tenth, followed by 80 zeros.
    EXPECT_EQ(link.DevFiles[0].Blocks, 10);
    const auto exported = ExportCurrentFile(link);
    ASSERT_TRUE(exported);
    ASSERT_EQ(exported->size(), 10u * 508u);
    EXPECT_TRUE(std::equal(job.begin(), job.end(), exported->begin()));
    EXPECT_TRUE(std::all_of(exported->begin() + 5000, exported->end(), [](uint8_t b) { return b == 0; }));
    // Export must end the receiving state and hand over the collected bytes, or the next answer
    // could be taken for file data.
    EXPECT_FALSE(link.FileReceive);
    EXPECT_TRUE(link.ReceiveFile.empty());
}

TEST_F(LinkTest, DownloadSurvivesAStatusTwoStormAndAnUnsolicitedCurrentFile)
{
    ControllerEmulator& c = OpenController();
    c.AddFile("OLD", {1});
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    // Twenty-five refusals spread over four blocks, so Download has to repeat the same block many
    // times in a row.
    c.faults.rejectBlocks = 25;
    c.faults.unsolicitedAfterPackets = 4;
    // Claims in the middle of the download that file 1 is current.
    c.faults.unsolicited = {0x11, 1};
    const std::vector<uint8_t> job = Job(3 * 508 + 1);
    ASSERT_EQ(Download(link, "STORM", job), xr::Ok);
    ASSERT_EQ(c.Files().size(), 2u);
    EXPECT_EQ(c.Files()[1].data.size(), 4u * 508u);
    EXPECT_TRUE(std::equal(job.begin(), job.end(), c.Files()[1].data.begin()));
    loop.RunFor(10);
    // Reads the table again, so that the export follows the current file reported by the
    // controller and not what the stray message left behind.
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    const auto exported = ExportCurrentFile(link);
    ASSERT_TRUE(exported);
    EXPECT_TRUE(std::equal(job.begin(), job.end(), exported->begin()));
}

TEST_F(LinkTest, CancelledDownloadLeavesNoFile)
{
    ControllerEmulator& c = OpenController();
    link.SendBuf = {0xFF, 0x01};
    // Fills the header up to 29 bytes; with the closing zero it has the usual 30.
    link.SendBuf.resize(29, 0x41);
    link.SendBuf.push_back(0x00);
    ASSERT_EQ(link.Exchange(ExchangeMode::Answer), xr::Ok);
    // The block starts with 0xFF like a command, but within a download it must be taken as data.
    ASSERT_EQ(Send(std::vector<uint8_t>(508, 0xFF)), xr::Ok);
    EXPECT_EQ(link.DevStatus, 0);
    ASSERT_EQ(Send({0xFF, 0x16, 0x00}), xr::Ok);
    EXPECT_TRUE(c.Files().empty());
    EXPECT_EQ(Send({0xFF, 0x03, 0x00}), xr::Ok);
    // The exchange result only says that an answer came. The refusal to end a download that was
    // cancelled is found in DevStatus.
    EXPECT_NE(link.DevStatus, 0);
}

TEST_F(LinkTest, FullStoreRefusesBlocksWithStatusOne)
{
    ControllerEmulator& c = OpenController();
    // Reaches the limit of 240 files with tiny ones, so the refusal comes from the number of files
    // and not from used space.
    for (int i = 0; i < 240; ++i) c.AddFile("F" + std::to_string(i), {1});
    EXPECT_EQ(Download(link, "ONE-MORE", Job(10)), ctl::status::StoreFull);
}

TEST_F(LinkTest, ChoosingAFileMakesItCurrentAndAFailureKeepsTheOld)
{
    ControllerEmulator& c = OpenController();
    c.AddFile("A", {1});
    c.AddFile("B", {1});
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    ChooseFile(link, 2);
    EXPECT_EQ(c.CurrentNo(), 2);
    EXPECT_EQ(link.DevStore.CurrentNo, 2);
    EXPECT_EQ(link.DevStore.CurrentNode, 2);
    c.faults.noAnswer = true;
    ChooseFile(link, 1);
    // The link changes its own record after the controller has answered, so both the number and
    // the selection still point at file 2.
    EXPECT_EQ(link.DevStore.CurrentNo, 2);
    EXPECT_EQ(link.DocSelected, 2);
}

TEST_F(LinkTest, RenameChecksNamesAndSendsTheProperties)
{
    ControllerEmulator& c = OpenController();
    c.AddFile("FIRST", {1});
    c.AddFile("SECOND", {1});
    // Makes file 2 current on the controller; the refresh then brings that choice into the link.
    Send({0xFF, 0x11, 0x02, 0x00});
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    FileProps p = *CurrentFileProps(link);
    EXPECT_EQ(p.name, "SECOND");

    p.name = "FIRST";
    EXPECT_EQ(RenameCurrentFile(link, p), RenameOutcome::NameClash);
    EXPECT_EQ(ui.messages.back(), "无法重命名FIRST;指定的文件与现有文件重名。请指定另一文件名。");

    p.name = "SECOND"; // its own name is fine
    p.repeat = 256;
    p.rows = 3;
    // Spacing and extra are sent as one sum, 10 + 0.5 mm, converted to motor steps.
    p.rowSpacingMm = 10;
    p.extraRowMm = 0.5;
    p.workTime = "0:05:00";
    const size_t before = c.packets.size();
    EXPECT_EQ(RenameCurrentFile(link, p), RenameOutcome::Sent);
    ASSERT_EQ(c.packets.size(), before + 1);
    const std::vector<uint8_t>& sent = c.packets.back();
    ASSERT_EQ(sent.size(), 30u);
    EXPECT_EQ(sent[1], 0x14);
    // The repeat count has one byte on the wire, where 256 would turn into 0.
    EXPECT_EQ(sent[18], 1); // 256 is sent as 1
    EXPECT_EQ(sent[19], 3);
    const int rowSteps = sent[21] | (sent[22] << 8) | (sent[23] << 16);
    EXPECT_EQ(rowSteps, 2800); // 10.5 mm at 266.67 steps/mm
    EXPECT_EQ(sent[27] | (sent[28] << 8), 300);
    // The link's own table is updated along with the send; the packet count above shows that the
    // table wasn't read again.
    EXPECT_EQ(link.DevFiles[1].Repeat, 1);
    EXPECT_EQ(link.DevFiles[1].WorkTime, 300);
    // Longer times stop at 65535, the largest value the two bytes of the field can carry.
    EXPECT_EQ(WorkTimeSeconds("99999"), 65535);
    EXPECT_EQ(WorkTimeText(300), "0:05:00");
}

TEST_F(LinkTest, DeleteRemovesTheCurrentFileAndRefreshes)
{
    ControllerEmulator& c = OpenController();
    c.AddFile("A", {1});
    c.AddFile("B", {1});
    Send({0xFF, 0x11, 0x01, 0x00});
    DeleteCurrentFile(link);
    ASSERT_EQ(c.Files().size(), 1u);
    ASSERT_EQ(link.DevFiles.size(), 1u);
    EXPECT_EQ(FileNameText(link.DevFiles[0].Name), "B");
    // Deleting leaves no file current, so another one has to be chosen before the next export or
    // rename.
    EXPECT_EQ(link.DevStore.CurrentNo, 0);
}

TEST_F(LinkTest, FormatShowsProgressAndEmptiesTheStore)
{
    EmulatorConfig config;
    config.capacityBlocks = 600;
    ControllerEmulator& c = OpenController(1, config);
    c.AddFile("GONE", {1});
    ui.answers = {true};
    FormatStore(link);
    EXPECT_TRUE(c.Files().empty());
    EXPECT_EQ(link.ProgressMax, 600);
    // Progress counts DSR signals against the capacity, about one per block, so at least 600 are
    // expected here.
    EXPECT_GE(link.DsrCount, 600);
    EXPECT_FALSE(link.CountDsr);
    EXPECT_FALSE(link.ProgressVisible);
    EXPECT_EQ(ui.messages.back(), "格式化完成");
    EXPECT_EQ(link.InfoLabel, "总容量：300KB\n\r已用空间：0KB\n\r可用空间：300KB\n\r当前文件大小：0KB");
}

TEST_F(LinkTest, FormatWithoutCapacityMessageAssumesTheLargestStore)
{
    EmulatorConfig config;
    config.capacityBlocks = 400;
    ControllerEmulator& c = OpenController(1, config);
    // Spoils the first answer, the one that would have told the capacity.
    c.faults.nextAnswers.push_back({EmulatorFaults::Answer::CutShort, 1});
    ui.answers = {true};
    int64_t maxSeen = 0;
    std::string label;
    // Samples the display while formatting runs, because the label and the progress are replaced
    // once it ends.
    loop.After(10'000'000, [&] {
        maxSeen = link.ProgressMax;
        label = link.InfoLabel;
    });
    FormatStore(link);
    // 0x80000 is 524288 blocks, used as the upper bound when the real capacity of 400 is not
    // known.
    EXPECT_EQ(maxSeen, 0x80000);
    EXPECT_EQ(label.rfind("正在格式化………\n\r总容量：未知\n\r已完成：", 0), 0u);
}

TEST_F(LinkTest, CancelledFormatSendsNothing)
{
    ControllerEmulator& c = OpenController();
    ui.answers = {false};
    FormatStore(link);
    EXPECT_TRUE(c.packets.empty());
}

TEST_F(LinkTest, InvalidStoreOnRefreshLeadsToFormatting)
{
    ControllerEmulator& c = OpenController();
    c.InvalidateStore();
    ui.answers = {true};
    // The refresh itself triggers the chain: the status brings up the message, then comes the
    // question, and the queued yes starts the formatting.
    Dev_Refresh(link);
    EXPECT_EQ(ui.messages.front(), "存储器无效，请格式化！");
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.messages.back(), "格式化完成");
    EXPECT_EQ(Dev_Refresh(link), xr::Ok);
    EXPECT_EQ(link.DevStatus, 0);
}

TEST_F(LinkTest, ChecksBeforeDownload)
{
    ControllerEmulator& c = OpenController();
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    EXPECT_TRUE(CheckBeforeDownload(link));

    for (int i = 0; i < 240; ++i) c.AddFile("F" + std::to_string(i), {1});
    link.DevName[1] = PadName("SOMETHING ELSE"); // a changed name rereads the table
    // The queued no declines the offer made when the store is full, so the check fails and all 240
    // files stay.
    ui.answers = {false};
    EXPECT_FALSE(CheckBeforeDownload(link));
    EXPECT_EQ(ui.questions.back().rfind("文件数已超出额定范围(最多240个)！", 0), 0u);
    EXPECT_EQ(c.Files().size(), 240u);

    c.faults.noAnswer = true;
    EXPECT_FALSE(CheckBeforeDownload(link));
    EXPECT_EQ(ui.messages.back(), "设备没有响应");
}

TEST_F(LinkTest, ExportWithoutCurrentFileDoesNothing)
{
    ControllerEmulator& c = OpenController();
    EXPECT_FALSE(ExportCurrentFile(link));
    c.AddFile("A", {1});
    ASSERT_EQ(Dev_Refresh(link), xr::Ok);
    EXPECT_FALSE(ExportCurrentFile(link)); // a file, but none is current
    // The one packet is the refresh; neither export attempt sent anything.
    EXPECT_EQ(c.packets.size(), 1u);
}

} // namespace qx::test
