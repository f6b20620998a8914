#pragma once

#include <string>

namespace orbctl {

// Where the program remarks on what it does, for whoever reads the port trace
// (ORBCTL_TRACE): one line per note, stamped with the time by the trace. Notes never fail.
class Trace {
  public:
    virtual ~Trace() = default;
    virtual void note(const std::string& text) = 0;
};

// The trace when there is none: notes go nowhere.
class NoTrace : public Trace {
  public:
    void note(const std::string&) override {}
};

}  // namespace orbctl
