/*
 * Gives a test a unique directory that lives as long as its ScratchDir object; paths built from it
 * go to the free functions, which open and close the file within each call.
 */
#pragma once
// Test helpers for the file-backed stores: a scratch directory removed afterwards, and whole-file
// reads and writes.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace mv::test {

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = testing::TempDir() + "mervola-XXXXXX";
        // mkdtemp overwrites the six X's in place, so pattern then holds the real directory name.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        // Errors go into ec because an exception leaving a destructor would end the process.
        std::error_code ec;
        // Tests may lock subdirectories; open them up again so they can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same directory a second time, perhaps while still in use.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Only joins the path; nothing is created.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::uintmax_t fileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // A missing file reads as 0, just like an empty one.
    return ec ? 0 : size;
}

} // namespace mv::test
