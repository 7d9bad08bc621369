#include "core/value_parsers.h"

#include "core/script_stop.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>

namespace {

const char* typeName(float) { return "a number"; }
const char* typeName(double) { return "a number"; }
const char* typeName(int) { return "a whole number within the 32-bit range"; }
const char* typeName(uint64_t) { return "a whole number"; }

template <typename T>
T convert(const std::string& text) {
    std::string trimmed = boost::algorithm::trim_copy(text);
    T value{};
    if (!trimmed.empty() && boost::conversion::try_lexical_convert(trimmed, value)) return value;
    if (trimmed.empty()) throw ScriptStop(std::string("the value is empty where ") + typeName(T{}) + " is needed");
    throw ScriptStop("\"" + trimmed + "\" is not " + typeName(T{}));
}

} // namespace

float readFloat(const std::string& text) { return convert<float>(text); }
double readDouble(const std::string& text) { return convert<double>(text); }
int readInt(const std::string& text) { return convert<int>(text); }
uint64_t readCount(const std::string& text) { return convert<uint64_t>(text); }
