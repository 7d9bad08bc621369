/*
 * Turns script text into numbers and names and checks their ranges, raising ScriptStop with the
 * offending value in the message. Reading and checking are separate steps: the read functions
 * settle only the type, while the number checks take a value already read and return it unchanged,
 * so a check can wrap a read in one expression.
 */
#include "core/value_parsers.h"

#include "core/script_stop.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>

#include <cmath>
#include <sstream>

namespace {

// The argument only selects the overload by its type; its value is ignored.
const char* typeName(float) { return "a number"; }
const char* typeName(double) { return "a number"; }
const char* typeName(int) { return "a whole number within the 32-bit range"; }
const char* typeName(uint64_t) { return "a whole number"; }

template <typename T>
T convert(const std::string& text) {
    std::string trimmed = boost::algorithm::trim_copy(text);
    T value{};
    // The conversion must use up the whole text, so "12abc" fails, and so does "1.5" for an int.
    // "nan" and "inf" do convert to floating types, which is why the checks below test for
    // finiteness.
    if (!trimmed.empty() && boost::conversion::try_lexical_convert(trimmed, value)) return value;
    if (trimmed.empty()) throw ScriptStop(std::string("the value is empty where ") + typeName(T{}) + " is needed");
    throw ScriptStop("\"" + shownText(trimmed) + "\" is not " + typeName(T{}));
}

} // namespace

float readFloat(const std::string& text) { return convert<float>(text); }
double readDouble(const std::string& text) { return convert<double>(text); }
int readInt(const std::string& text) { return convert<int>(text); }
uint64_t readCount(const std::string& text) { return convert<uint64_t>(text); }

namespace {

std::string numberText(double value) {
    std::ostringstream text;
    // The stream's default precision keeps six significant digits: 1234567 is shown as
    // 1.23457e+06.
    text << value;
    return text.str();
}

} // namespace

double requireAmount(double value, const std::string& what) {
    if (!std::isfinite(value) || value < 0)
        throw ScriptStop(what + " is " + numberText(value) + "; it must be a finite number, 0 or more");
    return value;
}

double requireSize(double value, const std::string& what) {
    // This runs first because a NaN would pass the comparison below, which is false for it.
    requireAmount(value, what);
    if (value > kMaxPopulationSize)
        throw ScriptStop(what + " is " + numberText(value) + "; a population holds at most " +
                         numberText(kMaxPopulationSize) + " organisms");
    return value;
}

double requireCommandSize(double value, const std::string& what) {
    requireFinite(value, what);
    if (value > kMaxPopulationSize)
        throw ScriptStop(what + " is " + numberText(value) + "; a population holds at most " +
                         numberText(kMaxPopulationSize) + " organisms");
    return value;
}

double requirePositive(double value, const std::string& what) {
    if (!std::isfinite(value) || value <= 0)
        throw ScriptStop(what + " is " + numberText(value) + "; it must be a finite number above 0");
    return value;
}

double requireProbability(double value, const std::string& what) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 0 && value <= 1))
        throw ScriptStop(what + " is " + numberText(value) + "; a probability lies from 0 to 1");
    return value;
}

double requireFinite(double value, const std::string& what) {
    if (!std::isfinite(value)) throw ScriptStop(what + " is " + numberText(value) + "; it must be a finite number");
    return value;
}

std::string readFileName(const std::string& text, const std::string& what) {
    const std::string name = boost::algorithm::trim_copy(text);
    if (name == "." || name == "..")
        throw ScriptStop(what + " \"" + name + "\" cannot be a name: it becomes part of a file name");
    for (const char c : name) {
        // Where char is signed, bytes above 0x7f are negative and would count as control
        // characters without this cast; with it, UTF-8 names pass.
        const unsigned char code = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || code < 0x20 || code == 0x7f)
            throw ScriptStop(what + " \"" + shownText(name) +
                             "\" holds a path separator or a control character; it becomes part of a file name");
    }
    return name;
}

std::string shownText(const std::string& text) {
    // A text of 250 characters becomes its first 200 followed by "... (50 more characters)".
    if (text.size() <= kShownTextLength) return text;
    return text.substr(0, kShownTextLength) + "... (" + std::to_string(text.size() - kShownTextLength) +
           " more characters)";
}
