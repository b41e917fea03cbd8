#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qv::scenario_test {

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SimResult {
    int exit_code = -1;
    std::string out;
    std::string err;
    std::string all() const { return out + err; }
};

// The simulator's command line, the binary and then `args`, as exec takes it.
class SimCommand {
public:
    explicit SimCommand(const std::vector<std::string>& args) : words_{QV_SIM_BINARY} {
        words_.insert(words_.end(), args.begin(), args.end());
        for (auto& w : words_) pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    SimCommand(const SimCommand&) = delete;
    SimCommand& operator=(const SimCommand&) = delete;

    const char* path() const { return pointers_[0]; }
    char* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Waits for the run and reads what it wrote.
inline SimResult finished(pid_t pid, const std::filesystem::path& out_file,
                          const std::filesystem::path& err_file) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    SimResult r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

// Runs the simulator binary with `args` (no shell between), its output caught in files of
// `scratch`.
inline SimResult run_sim(const std::vector<std::string>& args,
                         const std::filesystem::path& scratch) {
    auto out_file = scratch / "sim.out";
    auto err_file = scratch / "sim.err";
    SimCommand command(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, command.path(), &actions, nullptr, command.argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(std::string("cannot start ") + command.path());
    return finished(pid, out_file, err_file);
}

// What a run of the simulator may take before the system stops it: content that would crash
// through the end of the stack, hang or eat the memory fails the test instead of the machine.
struct SimBounds {
    rlim_t cpu_seconds = 60;
    rlim_t stack_bytes = 4u << 20;
    rlim_t memory_bytes = rlim_t{2} << 30;  // address space; not under the address sanitizer
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// run_sim within `bounds`; a run stopped by one ends with 128 + the signal (SIGXCPU, SIGSEGV,
// SIGKILL...).
inline SimResult run_sim_bounded(const std::vector<std::string>& args,
                                 const std::filesystem::path& scratch, const SimBounds& bounds) {
    auto out_file = scratch / "sim.out";
    auto err_file = scratch / "sim.err";
    SimCommand command(args);
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) throw std::runtime_error("cannot open the simulator's output files");
    // Between fork and exec only calls that are safe in a child of a threaded process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        const rlimit cpu{bounds.cpu_seconds, bounds.cpu_seconds};
        const rlimit stack{bounds.stack_bytes, bounds.stack_bytes};
        const rlimit memory{bounds.memory_bytes, bounds.memory_bytes};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_STACK, &stack);
        // The address sanitizer reserves far more address space than it uses.
        if (!kAddressSanitizer) ::setrlimit(RLIMIT_AS, &memory);
        ::execv(command.path(), command.argv());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (pid < 0) throw std::runtime_error(std::string("cannot start ") + command.path());
    return finished(pid, out_file, err_file);
}

}  // namespace qv::scenario_test
