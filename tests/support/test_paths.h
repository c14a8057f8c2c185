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

inline std::filesystem::path Corpus(const std::filesystem::path& relative)
{
    return std::filesystem::path(QX_CORPUS_DIR) / relative;
}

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
