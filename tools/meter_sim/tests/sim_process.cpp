/*
 * Starts the meter_sim binary with its standard output and error piped back, and lets tests wait,
 * with timeouts, for output or for the process to end. spawn_sim forks and execs, gives the child
 * the pipes' write ends as stdout and stderr, and keeps the non-blocking read ends in SimProcess.
 * Every wait goes through pump, which polls both pipes and appends what arrives to out_text and
 * err_text until its predicate holds. wait_for_exit treats both pipes closing as the end, then
 * reaps the child. stop_sim signals, waits, falls back to SIGKILL on timeout and closes any pipe
 * still open.
 */
#include "sim_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll blocks indefinitely on a negative timeout; a deadline passed 5 ms
// ago gives 0, so poll returns at once.
int ms_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads what is available from fd into text; false at end of file.
bool read_into(int fd, std::string& text) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) text.append(buf, static_cast<size_t>(n));
    // EAGAIN and EINTR count as still open, so the pipe is kept; end of file or any other read
    // error returns false and the caller closes the pipe.
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

void close_fd(int& fd) {
    close(fd);
    fd = -1;
}

// Collects output from both pipes until done() holds or the deadline
// passes. A pipe that reaches its end is closed and left out.
template <typename Done>
bool pump(SimProcess& sim, int timeout_ms, Done done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        // With both pipes closed there is nothing left to poll, so done() can no longer become
        // true.
        if (sim.out_fd < 0 && sim.err_fd < 0) return false;
        pollfd fds[2] = {{sim.out_fd, POLLIN, 0}, {sim.err_fd, POLLIN, 0}};  // poll skips closed (-1) ones
        int ready = poll(fds, 2, ms_left(deadline));
        // An interrupted poll retries with whatever time is left rather than failing.
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the deadline passed; any other poll error also gives up.
        if (ready <= 0) return false;
        // Any event, hang-up included, leads to a read; a read of zero then closes the pipe, which
        // is how both fds reach -1 once the child exits.
        if (fds[0].revents && !read_into(sim.out_fd, sim.out_text)) close_fd(sim.out_fd);
        if (fds[1].revents && !read_into(sim.err_fd, sim.err_text)) close_fd(sim.err_fd);
    }
    return true;
}

}  // namespace

SimProcess spawn_sim(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};

    // argv points into program and copies, so both must outlive execv; copies exists because execv
    // needs non-const char pointers and args is const.
    std::vector<char*> argv;
    std::string program = METER_SIM_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    SimProcess sim;
    sim.pid = fork();
    if (sim.pid == 0) {
        // dup2 clears close-on-exec on the new descriptors, so stdout and stderr survive execv
        // while the original pipe ends close.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed; _exit(127) skips the parent's inherited exit handlers.
        _exit(127);
    }
    // The parent drops its write ends so that reads see end of file once the child's copies close.
    close(out[1]);
    close(err[1]);
    sim.out_fd = out[0];
    sim.err_fd = err[0];
    // Non-blocking, so a read after poll can never stall the test.
    fcntl(sim.out_fd, F_SETFL, O_NONBLOCK);
    fcntl(sim.err_fd, F_SETFL, O_NONBLOCK);
    return sim;
}

bool wait_for_ready_line(SimProcess& sim, int timeout_ms) {
    return pump(sim, timeout_ms, [&] { return sim.out_text.find('\n') != std::string::npos; });
}

bool wait_for_log(SimProcess& sim, const std::string& text, int timeout_ms) {
    return pump(sim, timeout_ms, [&] { return sim.err_text.find(text) != std::string::npos; });
}

int wait_for_exit(SimProcess& sim, int timeout_ms) {
    if (sim.pid < 0) return -1;
    // Its pipes reach their end when the process ends.
    if (!pump(sim, timeout_ms, [&] { return sim.out_fd < 0 && sim.err_fd < 0; })) return -1;
    int status = 0;
    // Returns the raw wait status, meant for WIFEXITED and WIFSIGNALED.
    waitpid(sim.pid, &status, 0);
    // Cleared so stop_sim never signals a pid that has already been reaped.
    sim.pid = -1;
    return status;
}

int stop_sim(SimProcess& sim, int sig, int timeout_ms) {
    int status = -1;
    if (sim.pid > 0) {
        kill(sim.pid, sig);
        status = wait_for_exit(sim, timeout_ms);
        // A timeout escalates to SIGKILL and a blocking reap; the returned status stays -1.
        if (status == -1) {
            kill(sim.pid, SIGKILL);
            waitpid(sim.pid, nullptr, 0);
            sim.pid = -1;
        }
    }
    // Closes pipes still open, for example after the SIGKILL path or when the process was never
    // running.
    if (sim.out_fd >= 0) close_fd(sim.out_fd);
    if (sim.err_fd >= 0) close_fd(sim.err_fd);
    return status;
}
