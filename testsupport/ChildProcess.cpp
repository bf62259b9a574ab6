#include "ChildProcess.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The read end of the parent's pipe, in a child of RunningChild.
int fromParent = -1;

// Forks a child that runs inChild with its output on a pipe; the parent
// gets the child's id and the pipe's read end. extra, when given, is a
// second pipe whose read end the child keeps as fromParent.
int forkChild(const std::function<void()>& inChild, int& readEnd, const int* extra = nullptr) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        if (extra) {
            close(extra[1]);
            fromParent = extra[0];
        }
        inChild();
        _exit(127);
    }
    close(fds[1]);
    readEnd = fds[0];
    return pid;
}

void drain(int fd, std::string& out) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
}

int reap(int pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

ChildResult run(const std::function<void()>& inChild) {
    ChildResult result;
    int readEnd = -1;
    int pid = forkChild(inChild, readEnd);
    if (pid < 0)
        return result;
    drain(readEnd, result.output);
    close(readEnd);
    result.exitCode = reap(pid);
    return result;
}

void setAll(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        size_t eq = e.find('=');
        if (eq != std::string::npos)
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

void runBody(const std::function<int()>& body) {
    int code = body();
    std::fflush(nullptr);
    _exit(code);
}

} // namespace

ChildResult runProgram(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::vector<std::string>& env) {
    return run([&] {
        setAll(env);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
    });
}

ChildResult runInChild(const std::function<int()>& body, const std::vector<std::string>& env) {
    return run([&] {
        setAll(env);
        runBody(body);
    });
}

RunningChild::RunningChild(const std::function<int()>& body) {
    int toward[2];
    if (pipe(toward) != 0)
        return;
    pid = forkChild([&] { runBody(body); }, output, toward);
    close(toward[0]);
    toChild = toward[1];
    if (pid < 0) {
        close(toChild);
        toChild = -1;
        return;
    }
    // collect reads the child's output while it runs, so a talkative child
    // never blocks on a full pipe.
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
}

void RunningChild::collect() {
    if (output >= 0)
        drain(output, collected);
}

RunningChild::~RunningChild() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        finish();
    }
    if (toChild >= 0)
        close(toChild);
}

void RunningChild::tell(char c) {
    if (toChild < 0)
        return;
    // A child that already ended closed its end: the write fails with EPIPE
    // instead of ending the caller with SIGPIPE.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &before);
    const bool told = write(toChild, &c, 1) == 1;
    sigaction(SIGPIPE, &before, nullptr);
    if (!told) {
        close(toChild);
        toChild = -1;
    }
}

ChildResult RunningChild::finish() {
    ChildResult result;
    if (pid <= 0)
        return result;
    if (toChild >= 0) {
        close(toChild);
        toChild = -1;
    }
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) & ~O_NONBLOCK);
    drain(output, collected);
    close(output);
    output = -1;
    result.output = collected;
    result.exitCode = reap(pid);
    pid = -1;
    return result;
}

char RunningChild::pollParent() {
    pollfd p{fromParent, POLLIN, 0};
    char c = 0;
    return fromParent >= 0 && poll(&p, 1, 0) > 0 && read(fromParent, &c, 1) == 1 ? c : 0;
}

char RunningChild::waitForParent(int polls) {
    for (int i = 0; i < polls && fromParent >= 0; ++i) {
        pollfd p{fromParent, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        char c = 0;
        return read(fromParent, &c, 1) == 1 ? c : 0;
    }
    return 0;
}
