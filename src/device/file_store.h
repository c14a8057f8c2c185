// The controller's file store: decoding the file table and its updates, refresh, choosing the
// current file, file properties, delete, format with progress, the checks before a download and
// the export of the current file.
#pragma once

#include "device_link.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx {

// Routing targets (answers 0x06, 0x03 and 0x11).
void DecodeFileTable(DeviceLink& link, std::span<const uint8_t> answer);
void AppendFileEntry(DeviceLink& link, std::span<const uint8_t> answer); // 34 bytes
void CurrentFileChanged(DeviceLink& link, uint8_t fileNo);

// The tree with only its root and the information label with its four "未知" lines.
void ResetDocTree(DeviceLink& link);
// The four-line information label for a store and the current file's size.
std::string InfoLabelText(const zDevStore& store, int32_t currentBlocks);
// A file name as shown: one character per byte, NUL characters left out.
std::string FileNameText(const std::string& name);
// A typed name as sent: one byte per character (0 for a character beyond one byte), cut or
// filled with NUL to 16 bytes.
std::string FileNameBytes(std::string_view typed);

// Reads the file table again; offers formatting when the store is invalid.
int16_t Dev_Refresh(DeviceLink& link);
// Click on the tree item at index.
void ChooseFile(DeviceLink& link, int itemIndex);

// The file properties dialog's values.
struct FileProps {
    std::string name;
    std::string workTime = "0:00:00"; // a time of day, or a plain number of seconds
    long long repeat = 1;
    long long rows = 1;
    long long cols = 1;
    double rowSpacingMm = 0;
    double extraRowMm = 0;
    double colSpacingMm = 0;
    double extraColMm = 0;
};
// The boxes for the current file; nullopt when there is none (the dialog's frame is disabled).
std::optional<FileProps> CurrentFileProps(const DeviceLink& link);
// "文件大小：" … "KB", or "出错，错误号" without a current file.
std::string FileSizeLine(const DeviceLink& link);
// Seconds of a processing-time box: "h:mm:ss" from 0:00:00 or a plain number; at most 65535.
int32_t WorkTimeSeconds(std::string_view text);
// "h:mm:ss" of a number of seconds (0:05:00).
std::string WorkTimeText(int32_t seconds);

enum class RenameOutcome {
    Sent,       // exchanged; the slot changed when the status was 0
    NameClash,  // another file has that name: nothing sent, the dialog stays open
    NoCurrentFile,
};
RenameOutcome RenameCurrentFile(DeviceLink& link, const FileProps& props);

// Deletes the current file (no confirmation) and refreshes.
void DeleteCurrentFile(DeviceLink& link);
// Formats the store after the operator's confirmation, showing progress.
void FormatStore(DeviceLink& link);
// The checks of "加载数据": true when the job output dialog may open.
bool CheckBeforeDownload(DeviceLink& link);
// Exports the current file: the bytes the controller streamed, or nullopt when nothing was
// exported (no current file, or the exchange failed).
std::optional<std::vector<uint8_t>> ExportCurrentFile(DeviceLink& link);

} // namespace qx
