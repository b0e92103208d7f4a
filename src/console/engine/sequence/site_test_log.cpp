/*
 * Flattens each text to one line and passes it to the site log through a "%s" format, so the text
 * itself is never read as a format.
 */
#include "console/engine/sequence/site_test_log.h"

#include "console/engine/site_log.h"

namespace console::sequence {

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The CR is dropped and the following LF becomes the blank, so "a\r\nb" gives "a b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF: one blank
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return line;
}

void SiteTestLog::Write(int lineNumber, const char* label, const std::string& text) {
    console::WriteLog(lineNumber, label, "%s", OneLine(text).c_str());
}

}  // namespace console::sequence
