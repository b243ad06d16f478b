// A program of this build run as a child process in a folder of its own,
// its standard output and error going to a file there, and the polling wait
// the tests that talk to one use.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quarrow::test {

using Millis = std::chrono::milliseconds;

// How long a test waits for what it needs. What takes milliseconds alone
// takes seconds in a sanitizer build on a machine busy with twice its
// cores of other work; a wait that is met costs nothing, so only a fault
// waits this long.
inline constexpr Millis kPatience{120'000};

// Polls until the condition holds; false when it did not within the time.
inline bool eventually(const std::function<bool()>& condition, Millis wait = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(Millis(2));
    }
    return true;
}

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::filesystem::path& folder, const std::vector<std::string>& args)
        : log_(folder / ("stderr-" + std::to_string(counter()++) + ".txt")) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(127);
            int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, STDERR_FILENO);
            ::dup2(fd, STDOUT_FILENO);
            std::vector<char*> argv;
            std::string path = program;
            argv.push_back(path.data());
            std::vector<std::string> copies = args;
            for (std::string& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int s = 0;
            ::waitpid(pid_, &s, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::string log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool waitForLog(const std::string& needle, Millis wait = kPatience) const {
        return eventually([&] { return log().find(needle) != std::string::npos; }, wait);
    }
    void signal(int number) const { ::kill(pid_, number); }
    // The exit status; nullopt when it did not end in time (it is then killed).
    std::optional<int> wait(Millis wait = kPatience) {
        const bool ended = eventually(
            [&] {
                int s = 0;
                if (::waitpid(pid_, &s, WNOHANG) != pid_) return false;
                status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                return true;
            },
            wait);
        if (!ended) return std::nullopt;
        return status_;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path log_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace quarrow::test
