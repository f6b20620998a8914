/*
 * Fetches each configured element source into the on-disk cache, keeping the previous copy unless
 * a download holds element sets. updateElements gets its sources, clock, cache and fetcher from
 * its caller. Each source is either skipped because it was checked recently, or asked for with the
 * validators from its saved note. The answer is then sorted into unchanged, saved or failed.
 * runUpdateCommand checks and prepares the cache directory, fills an UpdateRun from the settings
 * and the system clock, and fetches through libcurl.
 */
#include "shell/update_command.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <ostream>

#include "orbit/element_text.h"

namespace orbctl {

int updateElements(const UpdateRun& run, const ElementCache& cache, HttpFetcher& fetcher,
                   std::ostream& out, std::ostream& err) {
    int failed = 0;
    for (const std::string& url : run.sources) {
        const std::optional<CacheNote> note = cache.note(url);
        const bool haveCopy = cache.hasCopy(url);
        // A skip needs both a copy and a note. fabs also skips a note stamped up to two hours in
        // the future, as after the clock was set back. A check 1800 s ago is under 7200 s and
        // prints "checked 30 minutes ago".
        if (!run.force && haveCopy && note &&
            std::fabs(run.nowUnixS - note->checkedUnixS) < kLeastSecondsBetweenRequests) {
            const long minutes = std::lround((run.nowUnixS - note->checkedUnixS) / 60.0);
            out << url << ": checked " << minutes
                << " minutes ago, not asked again within 2 hours (--force asks)\n";
            continue;
        }
        // Validators are sent only when a copy exists, because a 304 answer is of no use without
        // one.
        HttpRequest request{url, "", ""};
        if (haveCopy && note) {
            request.etag = note->etag;
            request.lastModified = note->lastModified;
        }
        // The carriage return rewrites one line as bytes arrive; nothing is written when not on a
        // terminal.
        auto progress = [&](std::size_t bytes) {
            if (run.showProgress) out << "\r" << url << ": " << bytes << " bytes" << std::flush;
        };
        const HttpResponse response = fetcher.get(request, progress);
        if (run.showProgress) out << "\r";
        std::string problem;
        // The note stamps this check with the run's time, so the two-hour skip counts from now.
        CacheNote fresh{response.etag, response.lastModified, run.nowUnixS};
        if (!response.transportOk) {
            problem = response.problem;
        } else if (response.status == 304 && haveCopy) {
            if (fresh.etag.empty()) fresh.etag = note ? note->etag : "";
            if (fresh.lastModified.empty()) fresh.lastModified = note ? note->lastModified : "";
            if (!cache.saveNote(url, fresh, problem)) problem = "cannot note the check: " + problem;
            if (problem.empty()) {
                out << url << ": unchanged\n";
                continue;
            }
        } else if (response.status != 200) {
            problem = "the server answered HTTP " + std::to_string(response.status);
        } else {
            // The body is parsed before saving, so a download without element sets, such as an
            // error page, never replaces the copy.
            const orbit::TleReadResult read = orbit::readElementText(response.body, url);
            if (read.sets.empty()) {
                problem = "the download holds no element sets";
            } else if (!cache.save(url, response.body, fresh, problem)) {
                problem = "cannot save: " + problem;
            } else {
                out << url << ": " << response.body.size() << " bytes, " << read.sets.size()
                    << " sets, saved as " << cache.copyPath(url).string() << "\n";
                continue;
            }
        }
        // Every failing branch ends here with one "failed" line on out and the reason on err.
        ++failed;
        out << url << ": failed\n";
        err << url << ": " << problem
            << (haveCopy ? "; the previous copy is kept" : "; no copy yet") << "\n";
    }
    // One failed source makes the status 1, but the remaining sources are still tried.
    return failed == 0 ? 0 : 1;
}

}  // namespace orbctl

namespace orbctl {

int runUpdateCommand(const Settings& settings, bool force, const char* program) {
    // Status 2 marks a setup problem, found before any request is made.
    if (settings.elementCache.empty()) {
        std::cerr << program << ": no cache directory for the copies: set XDG_CACHE_HOME or HOME\n";
        return 2;
    }
    const ElementCache cache(settings.elementCache);
    std::string problem;
    if (!cache.prepare(problem)) {
        std::cerr << program << ": cannot keep the copies in " << problem << "\n";
        return 2;
    }
    UpdateRun run;
    run.sources = settings.elementSources;
    run.force = force;
    run.nowUnixS =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Progress is shown only when standard output is a terminal.
    run.showProgress = isatty(STDOUT_FILENO) != 0;
    CurlFetcher fetcher;
    const int status = updateElements(run, cache, fetcher, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

}  // namespace orbctl
