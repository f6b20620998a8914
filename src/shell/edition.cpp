/*
 * Maps a drive letter to its edition and forms the data file's names, lower case for reading and
 * upper case for writing.
 */
#include "shell/edition.h"

#include <cctype>

namespace orbctl {

std::string Edition::readingName() const {
    return std::string(1, static_cast<char>(std::tolower(dataDrive))) + ":satdata.dat";
}

std::string Edition::writingName() const {
    return std::string(1, dataDrive) + ":SATDATA.DAT";
}

Edition editionFor(char dataDrive) {
    if (dataDrive == 'A' || dataDrive == 'a') return Edition{'A', "ORBCTLA "};
    return Edition{'C', "ORBCTLC "};
}

}  // namespace orbctl
