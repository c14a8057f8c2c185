// Fuzz target: the export parser and the strict stream decoder over arbitrary bytes, both as they
// come and behind a valid signature (so that the parser gets past the check).
#include "job_decode.h"
#include "job_file.h"
#include "parse_redata.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qx::MachineSettings m;
    m.System.TravelPerRev = 24;
    m.System.StepsPerRevX = 6400;
    m.System.StepsPerRevY = 6400;
    m.System.SpeedDivisor = 10;
    const auto raw = std::span(data, size);
    {
        qx::Drawing d;
        qx::ParseReData(std::as_bytes(raw), d, m);
        qx::DecodeJob(raw, m);
    }
    const qx::Signature s = qx::MakeSignature([] { return uint8_t{0}; });
    std::vector<uint8_t> file(s.size() + size);
    for (size_t i = 0; i < file.size(); ++i) file[i] = i < s.size() ? s[i] : data[i - s.size()];
    qx::Drawing d;
    qx::ParseReData(std::as_bytes(std::span(file)), d, m);
    qx::DecodeJob(file, m);
    return 0;
}
