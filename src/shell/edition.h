#pragma once

#include <string>

namespace orbctl {

// What the two editions differ in: the data drive and the module name of fatal reports.
struct Edition {
    char dataDrive;          // 'A' for orbctla, 'C' for orbctlc
    std::string moduleName;  // "ORBCTLA " or "ORBCTLC ": 8 characters

    // The data file under the name the program reads it by, and the name it writes it by.
    std::string readingName() const;
    std::string writingName() const;
};

// The edition for a data drive letter: 'A' gives the floppy edition, anything else 'C'.
Edition editionFor(char dataDrive);

}  // namespace orbctl
