// Helper tools with a time limit, through posix_spawn.
#include "tool_runner.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Finds a helper program, starts it with its three standard streams on /dev/null and polls it
// until it ends or its time is up. Run resolves the name through FindOnPath, builds the argument
// array, spawns and waits; only exit status 0 gives true. The child inherits this process's
// environment through environ, so the constructor's path steers only the search for the tool
// itself.
extern char** environ;

namespace qx::setup {

namespace {

std::string FindOnPath(const std::string& tool, const std::string& pathVariable)
{
    if (tool.find('/') != std::string::npos) return ::access(tool.c_str(), X_OK) == 0 ? tool : std::string();
    std::istringstream in(pathVariable);
    for (std::string dir; std::getline(in, dir, ':');) {
        // An empty entry, as in "/usr/bin::/bin", conventionally means the current directory; here
        // it is skipped.
        if (dir.empty()) continue;
        const std::string candidate = (std::filesystem::path(dir) / tool).string();
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

} // namespace

ProcessRunner::ProcessRunner(std::string pathVariable, int timeLimitMs)
    : path_(std::move(pathVariable)), timeLimitMs_(timeLimitMs)
{
}

bool ProcessRunner::Run(const std::string& tool, const std::vector<std::string>& args)
{
    const std::string program = FindOnPath(tool, path_);
    if (program.empty()) return false;
    std::vector<std::string> owned{program};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into owned, so it must be complete before this loop and stay alive until
    // posix_spawn returns.
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    // No terminal: input from and output to /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs_);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        // Tested after waitpid, so a tool that ended during the last sleep still counts. The
        // blocking waitpid after SIGKILL reaps the child, which would otherwise stay a zombie.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace qx::setup
