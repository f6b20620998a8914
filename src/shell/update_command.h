#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/element_cache.h"
#include "platform/http_fetch.h"
#include "platform/settings.h"

namespace orbctl {

// A copy younger than this is not asked for again without --force: the public element
// services ask clients not to poll more often.
inline constexpr double kLeastSecondsBetweenRequests = 2.0 * 3600.0;

// What `--update [--force]` does with its sources.
struct UpdateRun {
    std::vector<std::string> sources;
    bool force = false;
    double nowUnixS = 0.0;
    bool showProgress = false;  // bytes as they arrive (on a terminal)
};

// Fetches every source into the cache: no request for a copy checked within two hours
// (unless forced), a conditional request otherwise; a download replaces the copy only when
// it holds element sets. One line per source on out, failures on err. Returns the exit
// status: 0 when every source was fetched or is unchanged, 1 when some failed.
int updateElements(const UpdateRun& run, const ElementCache& cache, HttpFetcher& fetcher,
                   std::ostream& out, std::ostream& err);

// The whole command: fetches with libcurl into the settings' cache directory, progress on a
// terminal. Returns the exit status: 0 all fetched or unchanged, 1 some failed, 2 when there
// is no cache directory to keep the copies in.
int runUpdateCommand(const Settings& settings, bool force, const char* program);

}  // namespace orbctl
