#pragma once

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
#include "shell/edition.h"

namespace orbctl {

// The services every screen works through, built once by main (or by a test with fakes).
struct Runtime {
    Console& console;
    CatLink& link;
    RecordFiles& files;
    Edition edition;
};

}  // namespace orbctl
