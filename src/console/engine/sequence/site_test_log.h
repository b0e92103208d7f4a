#pragma once
// The runner's test log written into the site log: every entry stays one
// line with its time stamp, so a line break inside a logged text becomes a
// blank there (the window's message line may keep it).

#include <string>
#include <string_view>

#include "console/engine/sequence/sequence_host.h"

namespace console::sequence {

// `text` with each line break (CR LF, LF or CR) replaced by one blank.
std::string OneLine(std::string_view text);

class SiteTestLog : public TestLog {
  public:
    void Write(int lineNumber, const char* label, const std::string& text) override;
};

}  // namespace console::sequence
