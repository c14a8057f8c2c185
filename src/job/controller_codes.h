// The controller's serial protocol in one table: the command bytes with their packet lengths, the
// operand bytes both ends agree on, the leads of the answers and the status bytes. The device
// link and the controller emulator speak it by these names.
//
// A command packet is FF <command> <operands…> 00: the lead, the command byte, its operands and
// the end mark, CommandLength bytes in all. Job data follows a download header in blocks of
// JobBlockBytes. An answer starts with the byte of the command it answers (or its own lead), or
// is FF <status> when it only reports how the command went.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::ctl {

inline constexpr uint8_t Lead = 0xFF;    // first byte of every command packet and of a status answer
inline constexpr uint8_t EndMark = 0x00; // last byte of every command packet

// Command bytes (the second byte of a packet).
namespace cmd {
inline constexpr uint8_t DownloadHeader = 0x01; // name, repeat, grid and time of the job whose blocks follow
inline constexpr uint8_t DownloadMore = 0x02;   // another block follows (also before a block sent again)
inline constexpr uint8_t DownloadEnd = 0x03;    // the last block was sent: store the file
inline constexpr uint8_t DeleteFile = 0x04;     // delete the current file
inline constexpr uint8_t Format = 0x05;         // erase the whole store
inline constexpr uint8_t FileTable = 0x06;      // send the store's file table
inline constexpr uint8_t ExportFile = 0x07;     // send the blocks of a file back to the host
inline constexpr uint8_t GetDevParam = 0x08;    // send the device parameters
inline constexpr uint8_t PutDevParam = 0x09;    // take new device parameters
inline constexpr uint8_t Jog = 0x0A;            // start or halt a manual move of an axis
inline constexpr uint8_t Frame = 0x0D;          // trace the frame of the current file
inline constexpr uint8_t Laser = 0x0E;          // switch the laser on or off by hand
inline constexpr uint8_t Step = 0x0F;           // move an axis by one jog step
inline constexpr uint8_t SelectFile = 0x11;     // make a file the current one
inline constexpr uint8_t RenameFile = 0x14;     // new header for the current file
inline constexpr uint8_t GetPosition = 0x15;    // send the head position
inline constexpr uint8_t CancelDownload = 0x16; // drop the download in progress
inline constexpr uint8_t Origin = 0x17;         // move the head to its reset position
inline constexpr uint8_t Identify = 0x19;       // send the controller's name and model
inline constexpr uint8_t GetSysParam = 0x1B;    // send the system parameters
inline constexpr uint8_t PutSysParam = 0x1C;    // take new system parameters
inline constexpr uint8_t Stop = 0x27;           // stop the running job
inline constexpr uint8_t Pause = 0x47;          // pause the running job
inline constexpr uint8_t Start = 0x87;          // run the current file, or go on after a pause
} // namespace cmd

// Length of a command packet, lead and end mark included; 0 for a byte that is no command.
constexpr size_t CommandLength(uint8_t command)
{
    switch (command) {
    case cmd::DownloadHeader:
    case cmd::RenameFile: return 30;
    case cmd::ExportFile: return 25;
    case cmd::PutDevParam: return 36;
    case cmd::Jog:
    case cmd::Step: return 5;
    case cmd::Laser:
    case cmd::SelectFile: return 4;
    case cmd::PutSysParam: return 31;
    case cmd::DownloadMore:
    case cmd::DownloadEnd:
    case cmd::DeleteFile:
    case cmd::Format:
    case cmd::FileTable:
    case cmd::GetDevParam:
    case cmd::Frame:
    case cmd::GetPosition:
    case cmd::CancelDownload:
    case cmd::Origin:
    case cmd::Identify:
    case cmd::GetSysParam:
    case cmd::Stop:
    case cmd::Pause:
    case cmd::Start: return 3;
    default: return 0;
    }
}

// Operand bytes.
namespace arg {
inline constexpr uint8_t AxisX = 1;
inline constexpr uint8_t AxisY = 2;
inline constexpr uint8_t AxisBoth = 3;     // a jog halt stops both axes
inline constexpr uint8_t StepPlus = 0x20;  // Step: one jog step forwards
inline constexpr uint8_t StepMinus = 0x21; // Step: one jog step backwards
inline constexpr uint8_t RunPlus = 0x22;   // Jog: run forwards until halted
inline constexpr uint8_t RunMinus = 0x23;  // Jog: run backwards until halted
inline constexpr uint8_t JogHalt = 0x26;   // Jog: halt
inline constexpr uint8_t LaserOn = 3;      // Laser
inline constexpr uint8_t LaserOff = 0x83;  // Laser
inline constexpr uint8_t SysParamOpen = 0x55;  // frames the system parameters after the command byte
inline constexpr uint8_t SysParamClose = 0xAA; // and before the end mark
inline constexpr uint8_t FastModel = 0x55;     // device parameter answer, byte 28: speed factor 1.5
} // namespace arg

// First bytes of the answers and of the controller's own messages.
namespace answer {
inline constexpr uint8_t DevParam = 0xB2;   // device parameters, 34 bytes
inline constexpr uint8_t Leave = 0x1D;      // 1D 1D 1D: the controller goes offline
// The other answers lead with their command byte: DownloadEnd (34 bytes, the new file's entry),
// FileTable, SelectFile (also sent alone when the panel selects a file), GetPosition (9 bytes),
// Identify (18 bytes) and GetSysParam (30 bytes).
inline constexpr size_t DevParamBytes = 34;
inline constexpr size_t NewFileBytes = 34;
inline constexpr size_t IdentifyBytes = 18;
inline constexpr size_t SysParamBytes = 30;
inline constexpr size_t PositionBytes = 9;
} // namespace answer

// Status bytes of an FF answer.
namespace status {
inline constexpr uint8_t Ok = 0;
inline constexpr uint8_t StoreFull = '1';     // 240 files: no room for another
inline constexpr uint8_t BlockAgain = '2';    // data block not taken: send it again
inline constexpr uint8_t StoreInvalid = '/';  // the store must be formatted
inline constexpr uint8_t ParamRejected = '8'; // the device parameters failed the controller's check
inline constexpr uint8_t BadPacket = 'E';     // emulator: a packet it cannot take
inline constexpr uint8_t NoSpace = 'F';       // emulator: the store has no block left for the file
} // namespace status

inline constexpr size_t MaxFiles = 240; // files the store holds at most

} // namespace qx::ctl
