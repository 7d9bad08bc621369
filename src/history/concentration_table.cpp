/*
 * Creates, widens and reads back allele tables, and formats their data lines. Whole-table writes
 * pass through writeTable, which updates KnownHeaders by whether the file closed well, and
 * readHeader and widen ask KnownHeaders before they turn to the disk. The expected order is to
 * widen a table for new values, read its header, then format lines with appendLine in that column
 * order. Appending those lines is left to the caller, who has to call forget when it fails.
 */
#include "history/concentration_table.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "history/number_text.h"
#include "history/statistics_file.h"
#include "population/genotype.h"

namespace concentration_table {

namespace {

constexpr const char* kHeaderStart = "Al.values:";

bool isHeader(const std::string& line) { return line.rfind(kHeaderStart, 0) == 0; }

// Splits on tabs and skips empty fields: "Al.values:", a tab, "0.5", a tab and "1.25" give {0.5,
// 1.25}.
std::vector<float> headerValues(const std::string& line) {
    std::vector<float> values;
    std::size_t begin = std::char_traits<char>::length(kHeaderStart);
    while (begin < line.size()) {
        if (line[begin] == '\t') ++begin;
        std::size_t end = line.find('\t', begin);
        if (end == std::string::npos) end = line.size();
        if (end > begin) {
            const std::string field = line.substr(begin, end - begin);
            char* stop = nullptr;
            const float value = std::strtof(field.c_str(), &stop);
            // A field that is no number still takes a place, so later columns keep their
            // positions. NaN fails every comparison in knownValue, so that column is never taken
            // for an allele.
            values.push_back(stop == field.c_str() ? std::nanf("") : value);
        }
        begin = end;
    }
    return values;
}

void appendValueFields(std::string& text, const std::vector<float>& values) {
    for (float value : values) {
        text += '\t';
        appendNumber(text, value);
    }
}

std::vector<float> valuesOf(const AlleleList& entries) {
    std::vector<float> values;
    values.reserve(entries.size());
    for (const AlleleWeight& entry : entries) values.push_back(entry.value);
    return values;
}

// Complete lines of a text; what follows the last line end is left out.
std::vector<std::string> completeLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool knownValue(const std::vector<float>& known, float value) {
    for (float k : known) {
        if (std::fabs(k - value) < kSameAlleleTolerance) return true;
    }
    return false;
}

// The first line of a text, without its line end.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Writes the whole table; what the run knows of it follows what reached the
// file.
void writeTable(const std::string& path, StatisticsFile::Mode mode, const std::string& text, KnownHeaders& known) {
    StatisticsFile file(path, mode);
    file.write(text);
    // Only a successful close makes the header known. After a failure the content on disk is
    // uncertain, and the next use has to read it.
    if (file.close())
        known.remember(path, firstLine(text));
    else
        known.forget(path);
}

// For a table that may already exist: its old content stays whole until the new text is ready to
// take its place.
void rewrite(const std::string& path, const std::string& text, KnownHeaders& known) {
    writeTable(path, StatisticsFile::Mode::Replace, text, known);
}

// The header line of a table of these alleles.
std::string headerLine(const AlleleList& entries) {
    std::string text = kHeaderStart;
    appendValueFields(text, valuesOf(entries));
    text += '\n';
    return text;
}

// A table that is not there yet has no old content to keep whole: it is
// written in place, without the temporary name and the rename.
void writeNew(const std::string& path, const AlleleList& entries, KnownHeaders& known) {
    writeTable(path, StatisticsFile::Mode::Truncate, headerLine(entries), known);
}

} // namespace

// The reference lasts only until another entry is added, since growing tables_ can move its
// elements.
KnownHeaders::Table& KnownHeaders::entry(const std::string& path) {
    for (Table& table : tables_) {
        if (table.path == path) return table;
    }
    return tables_.emplace_back(Table{path, {}, false});
}

// The pointer leads into tables_, so it must not be kept across remember or forget.
const std::vector<float>* KnownHeaders::find(const std::string& path) const {
    for (const Table& table : tables_) {
        if (table.path == path) return table.known ? &table.values : nullptr;
    }
    return nullptr;
}

// A forgotten table still has an entry and so does not count as absent: its file is there, only
// its content is in doubt.
bool KnownHeaders::absent(const std::string& path) const {
    if (!everyTable_) return false;
    for (const Table& table : tables_) {
        if (table.path == path) return false;
    }
    return true;
}

void KnownHeaders::remember(const std::string& path, const std::string& headerLine) {
    // The values as a later read of the file would give them, not as they
    // were before printing.
    Table& table = entry(path);
    table.values = headerValues(headerLine);
    table.known = true;
}

// The entry stays, marked as not known, so that find sends the caller to the disk and absent keeps
// returning false.
void KnownHeaders::forget(const std::string& path) {
    Table& table = entry(path);
    table.values.clear();
    table.known = false;
}

void create(const std::string& path, const AlleleList& entries, KnownHeaders& known) {
    rewrite(path, headerLine(entries), known);
}

// A known header or a known absence is answered without touching the disk; otherwise the whole
// file is read.
bool readHeader(const std::string& path, KnownHeaders& known, std::vector<float>& values) {
    if (const std::vector<float>* header = known.find(path)) {
        values = *header;
        return true;
    }
    if (known.absent(path)) return false;
    std::string content;
    if (!readWholeFile(path, content)) return false;
    // The first line counts even without its line end.
    const std::string line = firstLine(content);
    if (!isHeader(line)) return false;
    values = headerValues(line);
    // A file with an unfinished last line is usable but not remembered. If it were, widen could
    // return early and the next append would continue that broken line.
    if (!content.empty() && content.back() == '\n') known.remember(path, line);
    return true;
}

// Leaves early when the known header covers all values; otherwise the table is read and, where
// needed, written again as a whole, since a new column changes every line.
void widen(const std::string& path, const AlleleList& current, KnownHeaders& known) {
    if (const std::vector<float>* header = known.find(path)) {
        // A known table ends with a whole line: it changes only when a
        // value is new.
        bool changes = false;
        for (const AlleleWeight& entry : current) changes = changes || !knownValue(*header, entry.value);
        if (!changes) return;
    }
    std::string content;
    if (known.absent(path) || !readWholeFile(path, content)) {
        writeNew(path, current, known);
        return;
    }
    const std::vector<std::string> lines = completeLines(content);
    std::string text;
    if (lines.empty() || !isHeader(lines.front())) {
        // No usable header: one from the current spectrum, every data line kept.
        text = kHeaderStart;
        appendValueFields(text, valuesOf(current));
        text += '\n';
        // An empty first line gives way to the new header. Any other first line is taken as data
        // and kept below it.
        const std::size_t first = !lines.empty() && lines.front().empty() ? 1 : 0;
        for (std::size_t i = first; i < lines.size(); ++i) text += lines[i] + '\n';
        rewrite(path, text, known);
        return;
    }

    const std::vector<float> header = headerValues(lines.front());
    std::vector<float> added;
    for (const AlleleWeight& entry : current) {
        if (!knownValue(header, entry.value)) added.push_back(entry.value);
    }
    // An unfinished last line forces a rewrite even without new values: completeLines has dropped
    // it, and the next append then starts on a fresh line.
    const bool partialLastLine = !content.empty() && content.back() != '\n';
    if (added.empty() && !partialLastLine) {
        // The rewrite would change nothing.
        known.remember(path, lines.front());
        return;
    }

    // Only an estimate to avoid regrowth: two characters, "\t0", per line and new column, plus
    // room for the new header values.
    text.reserve(content.size() + lines.size() * 2 * added.size() + 16 * added.size());
    text += lines.front();
    appendValueFields(text, added);
    text += '\n';
    // New columns go at the right end, so old shares keep their place: with two added values a
    // line "7\t0.5" becomes "7\t0.5\t0\t0".
    for (std::size_t i = 1; i < lines.size(); ++i) {
        text += lines[i];
        for (std::size_t k = 0; k < added.size(); ++k) text += "\t0";
        text += '\n';
    }
    rewrite(path, text, known);
}

// Compares the printed text and not the numbers, with the digit count that appendLine uses:
// 0.12341 and 0.12342 are alike, as both give 0.1234. to_chars adds no terminator, so the lengths
// come from the returned pointers.
bool printsAlike(double share, double stored) {
    if (share == stored) return true;
    char wanted[32];
    char got[32];
    const auto wantedEnd = std::to_chars(wanted, wanted + sizeof wanted, share, std::chars_format::general, kShareDigits);
    const auto gotEnd = std::to_chars(got, got + sizeof got, stored, std::chars_format::general, kShareDigits);
    return std::string_view(wanted, wantedEnd.ptr - wanted) == std::string_view(got, gotEnd.ptr - got);
}

// The header decides which columns are written and in which order; a spectrum value without a
// column is left out, which is why tables are widened first. A weight of 30 with divisor 120
// prints as 0.25.
void appendLine(std::string& text, long long step, const std::vector<float>& header, const AlleleList& spectrum,
                double divisor) {
    appendInteger(text, step);
    for (float value : header) {
        text += '\t';
        const AlleleWeight* entry = findAllele(spectrum, value);
        if (entry == nullptr)
            text += '0';
        else
            appendNumber(text, divisor == 0 ? 0.0 : entry->weight / divisor, kShareDigits);
    }
    text += '\n';
}

} // namespace concentration_table
