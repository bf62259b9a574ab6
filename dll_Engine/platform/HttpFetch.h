#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// HTTP transfers on libcurl's multi interface, pumped by poll() from the
// main thread: into memory with a size bound, or into a file.
namespace platform {

class HttpFetch {
public:
    // Starts a GET of an http or https address; null when it cannot start
    // (another scheme, no file). A transfer above maxBytes fails.
    static std::unique_ptr<HttpFetch> toMemory(const std::string& address, size_t maxBytes);
    static std::unique_ptr<HttpFetch> toFile(const std::string& address, const std::string& path,
                                             size_t maxBytes);
    ~HttpFetch();
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    // Moves the transfer on without blocking; true once it has ended.
    bool poll();
    bool done() const { return finished; }
    // 0 on success, else the transfer's error (curl's code, or 1000 + the
    // HTTP status of a refused request).
    int result() const { return code; }
    long status() const { return httpStatus; }
    const std::string& body() const { return buffer; }
    // Bytes announced for the whole transfer (0 unknown) and received so far.
    int64_t total() const { return totalBytes; }
    int64_t received() const { return receivedBytes; }
    // Stops the transfer; a file being written is removed.
    void cancel();

    struct Impl;

private:
    HttpFetch();
    std::unique_ptr<Impl> impl;
    bool finished = false;
    int code = 0;
    long httpStatus = 0;
    std::string buffer;
    int64_t totalBytes = 0, receivedBytes = 0;
    friend struct Impl;
};

} // namespace platform
