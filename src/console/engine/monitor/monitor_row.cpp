/*
 * Appends rows up to the table's limit, pads separators with blank rows and looks rows up by
 * index, giving null outside the table.
 */
#include "console/engine/monitor/monitor_row.h"

#include <utility>

namespace console::monitor {

namespace {

MonitorRow BlankRow() {
    MonitorRow row;
    row.Type = service::kBlankType;
    return row;
}

}  // namespace

bool MonitorRowTable::Append(MonitorRow row) {
    if (Full()) return false;
    Rows.push_back(std::move(row));
    return true;
}

void MonitorRowTable::AppendSeparator() {
    // The loop appends before it tests, so a count of 16 still gets 8 blank rows and reaches 24; a
    // full table ends it early.
    do {
        if (!Append(BlankRow())) return;
    } while (Count() % 8 != 0);
}

void MonitorRowTable::AppendSpace() { Append(BlankRow()); }

MonitorRow* MonitorRowTable::Row(int index) {
    return index >= 0 && index < Count() ? &Rows[static_cast<std::size_t>(index)] : nullptr;
}

const MonitorRow* MonitorRowTable::Row(int index) const {
    return index >= 0 && index < Count() ? &Rows[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace console::monitor
