// A fresh folder under the system temp folder, removed with its contents,
// and small file helpers for storage tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarrow::test {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("quarrow-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Something that is not a regular file, put where a file is expected.
enum class NotRegular { Fifo, Folder };

inline void makeNotRegular(const std::filesystem::path& p, NotRegular kind) {
    std::filesystem::remove_all(p);
    if (kind == NotRegular::Fifo) {
        ::mkfifo(p.c_str(), 0644);
    } else {
        std::filesystem::create_directories(p);
    }
}

inline const char* kindName(NotRegular kind) { return kind == NotRegular::Fifo ? "FIFO" : "folder"; }

} // namespace quarrow::test
