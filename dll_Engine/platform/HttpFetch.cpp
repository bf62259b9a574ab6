/*
 * Runs one HTTP GET on its own pair of curl multi and easy handles, storing the bytes in a string
 * or an open file. The two factories check the address and pass a fresh object to start(), which
 * sets up the handles; from then on the transfer advances only while the caller keeps calling
 * poll(). Curl calls back into Impl, which holds the byte count to the limit. Success, failure,
 * cancelling and destruction all go through release(), which is told whether the file stays.
 */
#include "platform/HttpFetch.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <strings.h>

namespace platform {

namespace {
std::once_flag initialised;
} // namespace

struct HttpFetch::Impl {
    HttpFetch* owner = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    FILE* file = nullptr;
    std::string path;
    size_t maxBytes = 0;
    bool tooBig = false;

    // The limit is tested before the chunk is stored: with maxBytes 100 and 90 received, 10 more
    // bytes pass and 11 are refused. Returning fewer bytes than were given makes curl fail the
    // transfer, so a short fwrite ends it too.
    static size_t onData(char* data, size_t size, size_t count, void* user) {
        Impl& in = *static_cast<Impl*>(user);
        const size_t n = size * count;
        if (uint64_t(in.owner->receivedBytes) + n > in.maxBytes) {
            in.tooBig = true;
            return 0;
        }
        in.owner->receivedBytes += int64_t(n);
        if (in.file)
            return std::fwrite(data, 1, n, in.file);
        in.owner->buffer.append(data, n);
        return n;
    }

    // The total is 0 while the size is unknown; the transfer then goes on and onData alone
    // enforces the limit. A nonzero return aborts it.
    static int onProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
        Impl& in = *static_cast<Impl*>(user);
        in.owner->totalBytes = total;
        return uint64_t(total) > in.maxBytes ? 1 : 0;
    }

    // Each pointer is nulled once freed, so a second call does nothing. The easy handle must leave
    // the multi handle before either is freed.
    void release(bool removeFile) {
        if (easy) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (multi) {
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
        if (file) {
            std::fclose(file);
            file = nullptr;
            if (removeFile)
                std::remove(path.c_str());
        }
    }
};

HttpFetch::HttpFetch() : impl(new Impl) {
    impl->owner = this;
}

HttpFetch::~HttpFetch() {
    // An object dropped before its transfer ended takes the partial file with it.
    impl->release(!finished || code != 0);
}

namespace {
bool allowedScheme(const std::string& address) {
    return strncasecmp(address.c_str(), "http://", 7) == 0 ||
           strncasecmp(address.c_str(), "https://", 8) == 0;
}
} // namespace

// The Impl keeps its address when f is moved, so curl can hold pointers to it. On a null return f
// is destroyed, which frees the handles and removes the file.
static std::unique_ptr<HttpFetch> start(std::unique_ptr<HttpFetch> f, HttpFetch::Impl& in,
                                        const std::string& address, size_t maxBytes) {
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    in.maxBytes = maxBytes;
    in.multi = curl_multi_init();
    in.easy = curl_easy_init();
    if (!in.multi || !in.easy)
        return nullptr;
    curl_easy_setopt(in.easy, CURLOPT_URL, address.c_str());
    // Only http and https, also on redirects.
    curl_easy_setopt(in.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(in.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(in.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(in.easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(in.easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(in.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(in.easy, CURLOPT_CONNECTTIMEOUT, 10L);
    // With the next option: gives up after 30 seconds below 1 byte per second. The whole transfer
    // has no time limit.
    curl_easy_setopt(in.easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(in.easy, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(in.easy, CURLOPT_WRITEFUNCTION, HttpFetch::Impl::onData);
    curl_easy_setopt(in.easy, CURLOPT_WRITEDATA, &in);
    curl_easy_setopt(in.easy, CURLOPT_XFERINFOFUNCTION, HttpFetch::Impl::onProgress);
    curl_easy_setopt(in.easy, CURLOPT_XFERINFODATA, &in);
    curl_easy_setopt(in.easy, CURLOPT_NOPROGRESS, 0L);
    if (curl_multi_add_handle(in.multi, in.easy) != CURLM_OK)
        return nullptr;
    return f;
}

std::unique_ptr<HttpFetch> HttpFetch::toMemory(const std::string& address, size_t maxBytes) {
    if (!allowedScheme(address))
        return nullptr;
    std::unique_ptr<HttpFetch> f(new HttpFetch);
    Impl& in = *f->impl;
    return start(std::move(f), in, address, maxBytes);
}

std::unique_ptr<HttpFetch> HttpFetch::toFile(const std::string& address, const std::string& path,
                                             size_t maxBytes) {
    if (!allowedScheme(address) || path.empty())
        return nullptr;
    std::unique_ptr<HttpFetch> f(new HttpFetch);
    Impl& in = *f->impl;
    in.path = path;
    in.file = std::fopen(path.c_str(), "wb");
    if (!in.file)
        return nullptr;
    return start(std::move(f), in, address, maxBytes);
}

bool HttpFetch::poll() {
    if (finished)
        return true;
    int running = 0;
    curl_multi_perform(impl->multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(impl->multi, &left)) {
        if (m->msg != CURLMSG_DONE)
            continue;
        finished = true;
        // The message and the easy handle do not outlive release(), so result and status are read
        // first. A 404 that curl delivered without error becomes 1404.
        code = int(m->data.result);
        curl_easy_getinfo(impl->easy, CURLINFO_RESPONSE_CODE, &httpStatus);
        // A refusal by onData arrives here as curl's write error; the flag turns it into the size
        // error.
        if (impl->tooBig)
            code = int(CURLE_FILESIZE_EXCEEDED);
        else if (code == 0 && httpStatus >= 400)
            code = 1000 + int(httpStatus);
        if (totalBytes <= 0)
            totalBytes = receivedBytes;
        impl->release(code != 0);
    }
    return finished;
}

void HttpFetch::cancel() {
    if (finished)
        return;
    // Makes later poll() calls return before they touch the freed handles.
    finished = true;
    code = int(CURLE_ABORTED_BY_CALLBACK);
    impl->release(true);
}

} // namespace platform
