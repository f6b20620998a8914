#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orbctl {

// One GET, conditional when the caller has validators from an earlier copy.
struct HttpRequest {
    std::string url;
    std::string etag;          // sent as If-None-Match when not empty
    std::string lastModified;  // sent as If-Modified-Since when not empty
};

// What came back: transportOk false with a reason when no whole answer arrived (refused,
// timed out, cut short, too large, a redirect to another scheme); otherwise the HTTP status,
// the body of a 200 and the validators to send next time.
struct HttpResponse {
    bool transportOk = false;
    std::string problem;
    long status = 0;
    std::string body;
    std::string etag;
    std::string lastModified;
};

// Reaches HTTP servers; a fake stands in for it in tests.
class HttpFetcher {
  public:
    virtual ~HttpFetcher() = default;
    // Fetches a URL; progress (bytes received so far) is reported while the body arrives.
    virtual HttpResponse get(const HttpRequest& request,
                             const std::function<void(std::size_t)>& progress) = 0;
};

// The limits of one fetch.
struct FetchLimits {
    long connectTimeoutS = 15;
    long totalTimeoutS = 60;
    std::size_t largestBodyBytes = 32u << 20;
};

// HTTP and HTTPS through libcurl: certificates always checked, only http:// and https://
// (redirects too, at most five), the limits above.
class CurlFetcher : public HttpFetcher {
  public:
    explicit CurlFetcher(FetchLimits limits = {});
    ~CurlFetcher() override;
    CurlFetcher(const CurlFetcher&) = delete;
    CurlFetcher& operator=(const CurlFetcher&) = delete;

    HttpResponse get(const HttpRequest& request,
                     const std::function<void(std::size_t)>& progress) override;

  private:
    FetchLimits limits_;
};

}  // namespace orbctl
