#pragma once

// The built binary as a child process with three pipes: the tests write its standard input line by
// line, for as long as they like, and read its standard output and error as they arrive.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class EngineProcess {
public:
    // Starts `program` with `args` in the working directory `cwd`.
    EngineProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
        // Everything the child needs is made before the fork: tests fork from several threads at
        // once, and a child that allocated could inherit a lock another thread held and hang
        // before it ran the program. The pipes close on exec, so no child keeps another's ends.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        inFd = in[1];
        outFd = out[0];
        errFd = err[0];
        // A child that dies while we write must not take the test binary with it.
        signal(SIGPIPE, SIG_IGN);
    }

    ~EngineProcess() {
        closeInput();
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0) close(outFd);
        if (errFd >= 0) close(errFd);
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid > 0; }

    void send(const std::string& line) { sendRaw(line + "\n"); }
    void sendRaw(const std::string& text) {
        std::size_t done = 0;
        while (inFd >= 0 && done < text.size()) {
            const ssize_t n = write(inFd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    void closeInput() {
        if (inFd >= 0) close(inFd);
        inFd = -1;
    }

    // The next line of standard output, or none when nothing complete arrives within the time.
    std::optional<std::string> readLine(int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            const std::string::size_type at = outBuffer.find('\n');
            if (at != std::string::npos) {
                std::string line = outBuffer.substr(0, at);
                outBuffer.erase(0, at + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return std::nullopt;
        }
    }

    // Lines of standard output up to and including the first that satisfies `done`; the last
    // entry fails `done` when the time ran out or the output ended first.
    std::vector<std::string> readUntil(const std::function<bool(const std::string&)>& done, int timeoutMs = 30000) {
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            std::optional<std::string> line = readLine(static_cast<int>(left.count()));
            if (!line) break;
            lines.push_back(*line);
            if (done(*line)) break;
        }
        return lines;
    }
    std::vector<std::string> readUntilPrefix(const std::string& prefix, int timeoutMs = 30000) {
        return readUntil([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeoutMs);
    }

    // Standard output not yet returned as lines (a prompt without a line break, say).
    std::string pendingOutput(int waitMs = 0) {
        if (waitMs > 0) pump(waitMs);
        return outBuffer;
    }

    // Everything on standard error so far; waits up to waitMs for more to arrive.
    std::string errorText(int waitMs = 300) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) break;
        }
        return errBuffer;
    }

    // The exit status, or none when the process is still running after the time.
    std::optional<int> waitExit(int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!exited) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                exited = true;
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            pump(20);
        }
        // Collect what is still in the pipes.
        while (pump(50)) {
        }
        return exitStatus;
    }

private:
    // Waits up to timeoutMs for output on either stream and reads it (or notes its end); false on
    // time out or when both streams have ended.
    bool pump(int timeoutMs) {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        const int nfds = 2;
        if (outFd < 0 && errFd < 0) return false;
        if (poll(fds, nfds, timeoutMs) <= 0) return false;
        bool got = false;
        got |= drain(outFd, fds[0].revents, outBuffer);
        got |= drain(errFd, fds[1].revents, errBuffer);
        return got;
    }
    static bool drain(int& fd, short revents, std::string& into) {
        if (fd < 0 || (revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
        char chunk[65536];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            close(fd);
            fd = -1;
            return true;
        }
        into.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid = -1;
    int inFd = -1;
    int outFd = -1;
    int errFd = -1;
    bool exited = false;
    int exitStatus = -1;
    std::string outBuffer;
    std::string errBuffer;
};

// A fresh empty directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnolt-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};
