/*
 * Registers a log sink on construction that appends every line to lines, and removes it on
 * destruction, so a test can search what was logged meanwhile.
 */
#pragma once
// Collects the process log's records while it lives.
#include "utils/log.h"

#include <QStringList>

namespace cuivrane::test {

class LogCapture {
public:
    LogCapture() {
        handle_ = log::add_sink([this](log::Level, const QString& line) { lines << line; });
    }
    ~LogCapture() { log::remove_sink(handle_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool contains(const QString& text) const {
        for (const QString& line : lines)
            if (line.contains(text)) return true;
        return false;
    }
    QStringList lines;

private:
    int handle_;
};

}  // namespace cuivrane::test
