#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orbit/tle.h"

namespace orbctl::orbit {

// The named values of one OMM record (OBJECT_NAME, EPOCH, MEAN_MOTION, ...), names in upper
// case, values as published; views into text the caller keeps.
using OmmFields = std::vector<std::pair<std::string_view, std::string_view>>;

// The set one OMM record gives: the mean elements SGP4 takes (EPOCH with or without
// fractional seconds, MEAN_MOTION, ECCENTRICITY, INCLINATION, RA_OF_ASC_NODE,
// ARG_OF_PERICENTER, MEAN_ANOMALY, BSTAR, MEAN_MOTION_DOT, MEAN_MOTION_DDOT, NORAD_CAT_ID up
// to 9 digits) and its OBJECT_NAME, OBJECT_ID and EPHEMERIS_TYPE. Gives the set, or what is
// missing or out of range.
TleParse setFromOmmFields(const OmmFields& fields);

// Reads OMM records as CelesTrak and Space-Track publish them: CSV with a header row, JSON
// (an array of objects), or CCSDS OMM XML. A damaged record is skipped with a warning
// "FILE:LINE: ..." (the line where the record begins) and reading goes on.
TleReadResult readOmmCsv(std::string_view text, std::string_view fileName);
TleReadResult readOmmJson(std::string_view text, std::string_view fileName);
TleReadResult readOmmXml(std::string_view text, std::string_view fileName);

}  // namespace orbctl::orbit
