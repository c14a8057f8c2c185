// Paths of test fixtures and of the shared corpus of real sample files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qx::test {

inline std::filesystem::path Fixture(const std::filesystem::path& relative)
{
    return std::filesystem::path(QX_FIXTURES_DIR) / relative;
}

// The sample corpus: the folder configured in QX_CORPUS_DIR, or the one the environment variable
// of the same name names when it is set (to run the tests against another copy, or none).
inline std::filesystem::path Corpus(const std::filesystem::path& relative)
{
    const char* chosen = std::getenv("QX_CORPUS_DIR");
    return std::filesystem::path(chosen != nullptr && *chosen != '\0' ? chosen : QX_CORPUS_DIR) / relative;
}

// The sample corpus is present beside the checkout on CI but not in every clone.
inline bool HasCorpus(const std::filesystem::path& relative)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(Corpus(relative), ec);
}

inline std::string CorpusAbsentText(const std::filesystem::path& relative)
{
    return "sample file " + Corpus(relative).string() + " is absent (the corpus beside the checkout, QX_CORPUS_DIR); skipped";
}

} // namespace qx::test

// Skips the running test when the sample corpus does not hold the file.
#define QX_REQUIRE_CORPUS(relative)                                                                                   \
    do {                                                                                                               \
        if (!::qx::test::HasCorpus(relative)) GTEST_SKIP() << ::qx::test::CorpusAbsentText(relative);                  \
    } while (0)

namespace qx::test {

// A fresh empty folder under the system temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxtest-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace qx::test
