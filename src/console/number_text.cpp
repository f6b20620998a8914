#include "console/number_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/run_error.h"

namespace orbctl {
namespace {

constexpr int kShownDigits = 7;
constexpr int kValueDigits = 18;
// Exponents beyond this are far outside the double range either way; clamping keeps the
// running exponent from overflowing on absurd texts.
constexpr long kExponentClamp = 100000;

// Seven significant digits of a positive finite value, rounded by the 8th digit of its exact
// decimal expansion alone: the magnitude is digits * 10^exponent.
struct ShownDigits {
    long digits;
    int exponent;
};

// Drops the trailing zeros of the digits into the exponent.
ShownDigits trimmed(ShownDigits shown) {
    while (shown.digits % 10 == 0) {
        shown.digits /= 10;
        ++shown.exponent;
    }
    return shown;
}

ShownDigits roundedDigits(double magnitude) {
    // Whole numbers below 10^7 (entry numbers, counters, kHz values) are exact with at most
    // seven digits: nothing to round, and no need for the long exact expansion below.
    if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
        return trimmed({static_cast<long>(magnitude), 0});
    }
    // glibc prints the exact binary value; 120 fractional digits cover every float (the
    // longest exact expansion, of the smallest subnormal, has 105 significant digits), so no
    // rounding happens here and the 8th digit is the true one.
    char text[160];
    std::snprintf(text, sizeof text, "%.120e", magnitude);
    long digits = text[0] - '0';
    for (int i = 2; i < 2 + kShownDigits - 1; ++i) digits = digits * 10 + (text[i] - '0');
    int eighth = text[2 + kShownDigits - 1] - '0';
    const char* mark = std::strchr(text, 'e');
    int exponent = std::atoi(mark + 1) - (kShownDigits - 1);
    if (eighth >= 5) ++digits;
    if (digits == 10000000) {
        digits = 1000000;
        ++exponent;
    }
    return trimmed({digits, exponent});
}

std::string fixedForm(const std::string& d, int e) {
    const int n = static_cast<int>(d.size());
    const int k = e + n;
    if (e >= 0) return d + std::string(static_cast<std::size_t>(e), '0');
    if (k <= 0) return "." + std::string(static_cast<std::size_t>(-k), '0') + d;
    return d.substr(0, static_cast<std::size_t>(k)) + "." + d.substr(static_cast<std::size_t>(k));
}

std::string exponentForm(const std::string& d, int e) {
    const int n = static_cast<int>(d.size());
    std::string text = d.substr(0, 1);
    if (n > 1) text += "." + d.substr(1);
    int shown = e + n - 1;
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    return text + tail;
}

bool isSkippedInside(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isLeadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    return v < base ? v : -1;
}

// Rounds to single precision, raising Overflow where that would give an infinity.
float toSingle(double value) {
    // The smallest magnitude that rounds to infinity: half an ulp above FLT_MAX (the tie goes
    // to infinity because FLT_MAX's significand is odd).
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    if (!std::isfinite(value) || std::fabs(value) >= limit) {
        throw RunError(ErrorCode::Overflow);
    }
    return static_cast<float>(value);
}

// "&H", "&O" or "&" digits from pos (at the "&"); advances pos past the digits.
double readRadix(std::string_view text, std::size_t& pos, bool& hasDigits) {
    ++pos;
    int base = 8;
    if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) {
        base = 16;
        ++pos;
    } else if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) {
        ++pos;
    }
    double value = 0;
    for (int v; pos < text.size() && (v = digitValue(text[pos], base)) >= 0; ++pos) {
        value = value * base + v;
        hasDigits = true;
    }
    // Below 65536 the digits are a 16-bit two's-complement integer.
    if (value >= 32768 && value < 65536) value -= 65536;
    return value;
}

// A decimal number from pos, blanks allowed between its characters; advances pos to just
// after the last character that belongs to it.
double readDecimal(std::string_view text, std::size_t& pos, bool& hasDigits) {
    std::size_t at = pos;
    auto skip = [&] {
        while (at < text.size() && isSkippedInside(text[at])) ++at;
    };
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        pos = ++at;
    }
    std::string significant;
    long scale = 0;  // power of ten to apply to the significant digits
    bool point = false;
    for (;;) {
        skip();
        if (at >= text.size()) break;
        char c = text[at];
        if (c >= '0' && c <= '9') {
            hasDigits = true;
            if (significant.empty() && c == '0') {
                if (point) --scale;
            } else if (static_cast<int>(significant.size()) < kValueDigits) {
                significant += c;
                if (point) --scale;
            } else if (!point) {
                ++scale;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        pos = ++at;
    }
    if (hasDigits && at < text.size() &&
        (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
        pos = ++at;
        skip();
        bool expNegative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            expNegative = text[at] == '-';
            pos = ++at;
        }
        long exponent = 0;
        for (;;) {
            skip();
            if (at >= text.size() || text[at] < '0' || text[at] > '9') break;
            exponent = std::min(exponent * 10 + (text[at] - '0'), kExponentClamp);
            pos = ++at;
        }
        scale += expNegative ? -exponent : exponent;
    }
    if (significant.empty()) return negative ? -0.0 : 0.0;
    // strtod rounds the decimal value correctly to double; an infinity means beyond range.
    std::string literal = significant + "e" + std::to_string(scale);
    double value = std::strtod(literal.c_str(), nullptr);
    return negative ? -value : value;
}

}  // namespace

std::string numberText(float value) {
    const char sign = std::signbit(value) && value != 0 ? '-' : ' ';
    if (value == 0) return " 0";
    if (std::isnan(value)) return " NAN";
    if (std::isinf(value)) return std::string(1, sign) + "INF";
    ShownDigits shown = roundedDigits(std::fabs(static_cast<double>(value)));
    std::string d = std::to_string(shown.digits);
    const int n = static_cast<int>(d.size());
    const int e = shown.exponent;
    bool fixed = e >= -7 && e <= 7 && e + n <= 7;
    return std::string(1, sign) + (fixed ? fixedForm(d, e) : exponentForm(d, e));
}

std::string writtenNumber(float value) {
    std::string text = numberText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

NumberPrefix parseNumberPrefix(std::string_view text) {
    NumberPrefix prefix;
    std::size_t pos = 0;
    while (pos < text.size() && isLeadingBlank(text[pos])) ++pos;
    double value = 0;
    if (pos < text.size() && text[pos] == '&') {
        value = readRadix(text, pos, prefix.hasDigits);
    } else {
        value = readDecimal(text, pos, prefix.hasDigits);
    }
    float stored = toSingle(value);
    if (pos < text.size()) {
        char mark = text[pos];
        if (mark == '#' || mark == '!' || mark == '%' || mark == '&') {
            ++pos;
            double whole = std::nearbyint(value);
            if (mark == '%' && (whole < -32768 || whole > 32767)) {
                throw RunError(ErrorCode::TypeMismatch);
            }
            if (mark == '&' && (whole < -2147483648.0 || whole > 2147483647.0)) {
                throw RunError(ErrorCode::TypeMismatch);
            }
        }
    }
    prefix.value = stored;
    prefix.length = pos;
    return prefix;
}

float parseNumber(std::string_view text) {
    return parseNumberPrefix(text).value;
}

}  // namespace orbctl
