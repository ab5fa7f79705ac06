#pragma once
// Logging: the process-wide facade `Log(level, target, message)` and the "log" plug-in that
// points it at standard output and the rotating file "<local data>/logs/pinnacove.log".
// Every record is one line "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message" in local time;
// records below the level filter (info) are dropped. Pages log through "plugin:log|log".
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/plugin.h"
#include "framework/plugins/local_time.h"

namespace pinnacove::framework {

enum class LogLevel { Trace = 1, Debug = 2, Info = 3, Warn = 4, Error = 5 };

// "TRACE", "DEBUG", "INFO", "WARN", "ERROR".
std::string_view LogLevelName(LogLevel level);

struct LoggerOptions {
    // Folder of the active file, created when missing; empty: standard output only.
    std::filesystem::path folder;
    std::string fileStem = "pinnacove";
    // A record that would take the active file beyond this size rotates it first.
    std::uintmax_t maxFileBytes = 512'000;
    // Rotated files kept beside the active one; older ones are deleted.
    std::size_t keepRotated = 5;
    LogLevel minLevel = LogLevel::Info;
    WallClock clock;  // the system clock when empty
    // Receives each line with its line break; standard output when empty.
    std::function<void(std::string_view line)> console;
};

// Writes records to the console and to the active log file, rotating the file by size.
// Owns the open file. Any thread may write; one mutex orders the lines and the rotations.
// File problems never stop logging: they become one warning and the console goes on.
class Logger {
public:
    explicit Logger(LoggerOptions options);

    bool Enabled(LogLevel level) const { return level >= m_options.minLevel; }
    void Write(LogLevel level, std::string_view target, std::string_view message);
    // "<folder>/<stem>.log"; empty when the logger has no folder.
    std::filesystem::path ActiveFile() const;

private:
    void OpenActive(bool truncate);
    void Rotate(std::chrono::system_clock::time_point now);
    void PruneRotated();

    LoggerOptions m_options;
    std::mutex m_mutex;
    std::ofstream m_file;
    std::uintmax_t m_fileBytes = 0;
    bool m_fileFailureReported = false;
    bool m_rotationFailureReported = false;
};

// The facade. Until a logger is installed, records go to standard output only (same
// format and filter). Installing nullptr restores that.
void InstallLogger(std::shared_ptr<Logger> logger);
std::shared_ptr<Logger> InstalledLogger();
bool LogEnabled(LogLevel level);
void Log(LogLevel level, std::string_view target, std::string_view message);

// A page's text as it appears in a log line, so that one record stays one line: line feed,
// carriage return and tab become \n, \r and \t; every other control character (U+0000 to
// U+001F, U+007F to U+009F) and the line and paragraph separators U+2028 and U+2029 become
// \u{<hex>} in lower case ("\u{1b}", "\u{85}", "\u{2028}"). Backslashes stay as they are,
// so Windows paths read normally; the rest of the text is unchanged.
std::string EscapeLogText(std::string_view text);

// The "log" plug-in. Initialize resolves the folder (options.folder, else the local data
// folder joined with "logs"), opens the file and installs the logger into the facade; the
// plug-in's destruction uninstalls it again. Commands run on the main thread:
//   log {level, message, location?}: level 1-5 (trace..error) or its name; the record's
//   target is "webview" or "webview:<location>"; message and location pass through
//   EscapeLogText. Answers null.
class LogPlugin final : public Plugin {
public:
    explicit LogPlugin(LoggerOptions options = {});
    ~LogPlugin() override;

    std::string_view Name() const override { return "log"; }
    Status Initialize(const AppHandle& handle) override;
    bool HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest& request,
                       Responder& responder) override;

    std::shared_ptr<Logger> GetLogger() const { return m_logger; }

private:
    LoggerOptions m_options;
    std::shared_ptr<Logger> m_logger;
};

}  // namespace pinnacove::framework
