/*
 * Performs one HTTP GET through a libcurl easy handle. The body and the validator headers go into
 * a Transfer that both callbacks share through their user pointer. get() builds the conditional
 * headers, sets the scheme, redirect, certificate, timeout and size limits, and then runs the
 * transfer synchronously. takeBody appends each chunk and reports progress, and takeHeader keeps
 * the last response's ETag and Last-Modified. A failed transfer gives only a problem text; a
 * finished one gives the status, body and validators.
 */
#include "platform/http_fetch.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace orbctl {
namespace {

// State shared by the write and header callbacks of one transfer. progress points at the caller's
// function, which must outlive the perform call.
struct Transfer {
    std::string body;
    std::string etag;
    std::string lastModified;
    std::size_t largestBodyBytes = 0;
    bool tooLarge = false;
    const std::function<void(std::size_t)>* progress = nullptr;
};

// Refuses any chunk that would take the body past largestBodyBytes. For example, with a 32 MiB
// limit and 100 bytes short of it already held, a 4096-byte chunk returns 0, and tooLarge tells
// get() why the transfer failed.
std::size_t takeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->largestBodyBytes) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    // An empty std::function is tested before it is called, so a caller may pass none.
    if (*transfer->progress) (*transfer->progress)(transfer->body.size());
    return bytes;
}

// Strips leading and trailing whitespace, including the CR LF that ends each header line.
std::string trimmedValue(std::string value) {
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
        value.pop_back();
    }
    std::size_t start = 0;
    while (start < value.size() && std::isspace(static_cast<unsigned char>(value[start]))) ++start;
    return value.substr(start);
}

// Keeps the validators of the last response (a redirect's headers come first and are
// replaced by those of the answer that follows).
std::size_t takeHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    // Every response, including a redirect's, opens with its status line, which is where the
    // previous validators are dropped.
    if (line.starts_with("HTTP/")) {
        transfer->etag.clear();
        transfer->lastModified.clear();
    }
    // Header names compare without regard to case, so the name is lowercased first. Lines without
    // a colon, such as the status line and the blank line, are skipped.
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "etag") transfer->etag = trimmedValue(line.substr(colon + 1));
        if (name == "last-modified") transfer->lastModified = trimmedValue(line.substr(colon + 1));
    }
    // Returning the full length tells libcurl every byte was taken; any other value would abort
    // the transfer.
    return size * count;
}

}  // namespace

// libcurl's global setup is paired with curl_global_cleanup in the destructor. Copying is deleted,
// so each init gets exactly one cleanup.
CurlFetcher::CurlFetcher(FetchLimits limits) : limits_(limits) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlFetcher::~CurlFetcher() {
    curl_global_cleanup();
}

HttpResponse CurlFetcher::get(const HttpRequest& request,
                              const std::function<void(std::size_t)>& progress) {
    HttpResponse response;
    // The unique_ptr releases the easy handle on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.problem = "cannot start a transfer";
        return response;
    }
    Transfer transfer;
    transfer.largestBodyBytes = limits_.largestBodyBytes;
    transfer.progress = &progress;
    struct curl_slist* headers = nullptr;
    if (!request.etag.empty()) {
        headers = curl_slist_append(headers, ("If-None-Match: " + request.etag).c_str());
    }
    if (!request.lastModified.empty()) {
        headers =
            curl_slist_append(headers, ("If-Modified-Since: " + request.lastModified).c_str());
    }
    // Owns the header list until get returns, which is after curl_easy_perform has finished using
    // it.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                           curl_slist_free_all);
    char errorText[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    // Only http and https are allowed, both for the first URL and for every redirect target.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits_.connectTimeoutS);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits_.totalTimeoutS);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits_.largestBodyBytes));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // An empty string offers every encoding libcurl supports and decodes the body before takeBody
    // sees it, so the size limit counts decoded bytes.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "orbctl/1.0");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, takeHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        // Both takeBody's refusal and libcurl's own size check are reported in MiB: 32u << 20
        // shifted right by 20 reads "larger than 32 MiB".
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.problem =
                "larger than " + std::to_string(limits_.largestBodyBytes >> 20) + " MiB";
        } else {
            // The error buffer holds the more specific text when libcurl filled it.
            response.problem = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        }
        return response;
    }
    // A 304 comes back with transportOk true and an empty body; judging the status is left to the
    // caller.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.transportOk = true;
    response.body = std::move(transfer.body);
    response.etag = std::move(transfer.etag);
    response.lastModified = std::move(transfer.lastModified);
    return response;
}

}  // namespace orbctl
