// Replays files (or every file under folders) through a fuzz target, so the target runs as a
// normal test. Exits non-zero only when the target crashes, which ends the process anyway.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Replay(const std::filesystem::path& file, int& count)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Every prefix of a small input too: truncation is the commonest damage.
    if (bytes.size() <= 4096) {
        for (size_t n = 0; n < bytes.size(); ++n) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), n);
    }
    ++count;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec)) {
                if (e.is_regular_file()) Replay(e.path(), count);
            }
        } else if (std::filesystem::is_regular_file(p, ec)) {
            Replay(p, count);
        }
    }
    std::printf("replayed %d inputs\n", count);
    return 0;
}
