#pragma once

#include <string_view>

#include "orbit/tle.h"

namespace orbctl::orbit {

// The formats element sets come in, told apart by their content, never by a file's name.
enum class ElementFormat { Tle, OmmCsv, OmmJson, OmmXml, KeyFile };

// The format of a text: JSON starts with [ or { (then { or ]), XML with <, a key file with
// a [section] line, OMM CSV with a header row naming NORAD_CAT_ID or OBJECT_NAME; anything
// else is read as TLE sets.
ElementFormat detectElementFormat(std::string_view text);

// Reads element sets of any format (see detectElementFormat); fileName labels the warnings
// and becomes each set's source.
TleReadResult readElementText(std::string_view text, std::string_view fileName);

}  // namespace orbctl::orbit
