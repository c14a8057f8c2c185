// The outcome of reading outside bytes: how far the read got and what it noticed. The import
// library's ImportResult has the same shape (with Refused for NotThisFormat and a separate text
// for the operator); FromImport in open_foreign.h converts it.
#pragma once

#include <string>
#include <vector>

namespace qx {

enum class ReadStatus {
    Complete,      // everything was read
    Partial,       // read as far as the data was sound; the messages say where it stopped
    NotThisFormat, // the data is not of the expected kind; nothing was added
    CannotOpen,    // the file could not be opened or read; nothing was added
};

struct ReadResult {
    ReadStatus status = ReadStatus::Complete;
    std::vector<std::string> messages;

    bool Ok() const { return status == ReadStatus::Complete; }
    void Stop(ReadStatus s, std::string message)
    {
        status = s;
        messages.push_back(std::move(message));
    }
    void Note(std::string message) { messages.push_back(std::move(message)); }
};

} // namespace qx
