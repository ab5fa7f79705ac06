/*
 * Formats log records, sends them to a console sink and, when a folder is set, appends them to an
 * active file that is renamed aside before it would outgrow its limit. Log and LogEnabled go
 * through one process-wide logger slot: LogPlugin fills it in Initialize and its destructor
 * empties it if its own logger is still there. While the slot is empty, a shared fallback logger
 * takes the records. Write holds the logger's mutex throughout, so rotation and pruning run under
 * it too. Text from pages is escaped before it reaches Write.
 */
#include "framework/plugins/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "framework/app.h"
#include "framework/plugins/plugin_args.h"
#include "framework/warning.h"

namespace pinnacove::framework {
namespace fs = std::filesystem;

namespace {

// A template for ParseRotated, not a strftime format: a capital letter stands for one digit, any
// other character for itself. It must match the format in Rotate, or rotated files would no longer
// be recognised and pruned.
constexpr std::string_view kTimestampFormat = "YYYY-MM-DD_HH-MM-SS";

// Flushed at each record, so that the last lines are not left in the buffer if the process dies.
void WriteToStandardOutput(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string FormatLine(std::chrono::system_clock::time_point when, LogLevel level, std::string_view target,
                       std::string_view message) {
    const std::tm t = ToLocalTime(when);
    // tm counts years from 1900 and months from 0, hence the two offsets: tm_mon 0 prints as `01`.
    return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec, LogLevelName(level), target, message);
}

// A rotated file's name "<stem>_YYYY-MM-DD_HH-MM-SS[_<n>].log" split into what orders it:
// the time stamp, then the collision counter. Anything else in the folder is not ours.
struct RotatedName {
    std::string stamp;
    unsigned counter = 0;
    fs::path path;
};

// PruneRotated may delete whatever this accepts, so the whole name has to fit: prefix, stamp,
// optional counter and suffix.
std::optional<RotatedName> ParseRotated(const fs::path& path, const std::string& stem) {
    const std::string name = PathToUtf8(path.filename());
    const std::string prefix = stem + "_";
    constexpr std::string_view kSuffix = ".log";
    // With the stem `app` the shortest name has 4 + 19 + 4 = 27 characters. The check also keeps
    // the lengths and the `middle[i]` reads below in range.
    if (name.size() < prefix.size() + kTimestampFormat.size() + kSuffix.size()) return std::nullopt;
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return std::nullopt;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    for (std::size_t i = 0; i < kTimestampFormat.size(); ++i) {
        const char pattern = kTimestampFormat[i];
        const char c = middle[i];
        const bool digit = c >= '0' && c <= '9';
        // True when a digit is missing where the template wants one, or present where a separator
        // belongs.
        if ((pattern >= 'A' && pattern <= 'Z') != digit) return std::nullopt;
        if (!digit && c != pattern) return std::nullopt;
    }
    RotatedName parsed{middle.substr(0, kTimestampFormat.size()), 0, path};
    const std::string rest = middle.substr(kTimestampFormat.size());
    if (rest.empty()) return parsed;
    // Allows `_` and one to five digits, so the counter stays at or below 99999 and cannot
    // overflow. Rotate itself goes up to `_999`.
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != '_') return std::nullopt;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        parsed.counter = parsed.counter * 10 + static_cast<unsigned>(c - '0');
    }
    return parsed;
}

// A function-local static is built on first use, so logging also works from the initialisers of
// other statics, whatever their order.
std::mutex& FacadeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns a bare reference, so FacadeMutex must be held for as long as the slot is read or changed
// through it.
std::shared_ptr<Logger>& FacadeLogger() {
    static std::shared_ptr<Logger> logger;
    return logger;
}

std::shared_ptr<Logger> ConsoleOnlyLogger() {
    static const auto logger = std::make_shared<Logger>(LoggerOptions{});
    return logger;
}

// Numbers are cast straight to LogLevel, so its enumerator values are part of what pages send and
// cannot be renumbered freely. A fractional type such as 3.0 is refused; names match in any letter
// case.
std::optional<LogLevel> LevelFromArgument(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 1 && number <= 5) return static_cast<LogLevel>(number);
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    std::string name = value.get<std::string>();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "trace") return LogLevel::Trace;
    if (name == "debug") return LogLevel::Debug;
    if (name == "info") return LogLevel::Info;
    if (name == "warn" || name == "warning") return LogLevel::Warn;
    if (name == "error") return LogLevel::Error;
    return std::nullopt;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return "TRACE";
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warn:
            return "WARN";
        case LogLevel::Error:
            return "ERROR";
    }
    return "INFO";
}

// Fills the gaps in the options so that later code can call the clock and console unchecked. A
// keepRotated of 0 becomes 1, otherwise pruning would delete the file that was just rotated.
Logger::Logger(LoggerOptions options) : m_options(std::move(options)) {
    if (!m_options.clock) m_options.clock = SystemWallClock();
    if (!m_options.console) m_options.console = &WriteToStandardOutput;
    if (m_options.keepRotated == 0) m_options.keepRotated = 1;
    if (m_options.folder.empty()) return;
    std::error_code error;
    fs::create_directories(m_options.folder, error);
    if (error) {
        Warn("create log folder `" + PathToUtf8(m_options.folder) + "`", ErrorText(error));
        // Write tries the file again at each record; the flag keeps those attempts from repeating
        // the warning.
        m_fileFailureReported = true;
        return;
    }
    OpenActive(false);
}

fs::path Logger::ActiveFile() const {
    if (m_options.folder.empty()) return {};
    return m_options.folder / PathFromUtf8(m_options.fileStem + ".log");
}

// Sets m_fileBytes along with the stream, because the size limit is checked against that count:
// appending to a file of 900 bytes starts at 900. Apart from the constructor, callers hold
// m_mutex.
void Logger::OpenActive(bool truncate) {
    const fs::path path = ActiveFile();
    m_file.close();
    // Closing a stream that is not open sets its fail bit, and a failed write leaves error bits
    // too; both are cleared before reopening.
    m_file.clear();
    m_file.open(path, std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
    if (!m_file) {
        if (!m_fileFailureReported) Warn("open log file `" + PathToUtf8(path) + "`", "the file cannot be written");
        m_fileFailureReported = true;
        m_fileBytes = 0;
        return;
    }
    m_fileFailureReported = false;
    std::error_code error;
    const auto size = truncate ? 0 : fs::file_size(path, error);
    m_fileBytes = error ? 0 : size;
}

void Logger::Write(LogLevel level, std::string_view target, std::string_view message) {
    if (!Enabled(level)) return;
    std::lock_guard lock(m_mutex);
    // Read under the lock, so records are stamped in the order they are written. The same time
    // names the file if this record causes a rotation.
    const auto now = m_options.clock();
    const std::string line = FormatLine(now, level, target, message);
    m_options.console(line);
    if (m_options.folder.empty()) return;
    if (!m_file.is_open()) OpenActive(false);  // a file that failed to open is tried again
    if (!m_file.is_open()) return;
    // With a limit of 1000, a file of 950 bytes and a line of 60, 1010 is over, so the file is
    // rotated and the line starts the new one. An empty file is not rotated, so a line longer than
    // the limit is still written whole.
    if (m_fileBytes > 0 && m_fileBytes + line.size() > m_options.maxFileBytes) Rotate(now);
    if (!m_file.is_open()) return;
    m_file.write(line.data(), static_cast<std::streamsize>(line.size()));
    m_file.flush();
    if (!m_file) {
        if (!m_fileFailureReported) Warn("write log file `" + PathToUtf8(ActiveFile()) + "`", "the write failed");
        m_fileFailureReported = true;
        m_file.close();  // reopened by the next record
        return;
    }
    m_fileBytes += line.size();
}

// Called with the lock held. The rotated file is named after the time of the record that no longer
// fitted, not after the time it was started.
void Logger::Rotate(std::chrono::system_clock::time_point now) {
    const fs::path active = ActiveFile();
    const std::string base = m_options.fileStem + "_" + FormatLocalTime(now, "%Y-%m-%d_%H-%M-%S");
    fs::path target = m_options.folder / PathFromUtf8(base + ".log");
    // Two rotations within one second must not overwrite each other.
    for (unsigned counter = 1; fs::exists(target) && counter < 1000; ++counter) {
        target = m_options.folder / PathFromUtf8(base + "_" + std::to_string(counter) + ".log");
    }
    // Windows does not rename a file that this stream still holds open.
    m_file.close();
    std::error_code error;
    fs::rename(active, target, error);
    if (error) {
        // The file stays active and grows; logging matters more than the size limit.
        if (!m_rotationFailureReported) Warn("rotate log file `" + PathToUtf8(active) + "`", ErrorText(error));
        m_rotationFailureReported = true;
        OpenActive(false);
        return;
    }
    m_rotationFailureReported = false;
    // The old contents now live under the rotated name, so truncating the active file loses
    // nothing.
    OpenActive(true);
    PruneRotated();
}

// Deletes the oldest rotated files beyond keepRotated: with a limit of 2 and three files, the
// excess is 1 and the first in sorted order goes. The active file carries no stamp and is not
// counted.
void Logger::PruneRotated() {
    std::vector<RotatedName> rotated;
    std::error_code error;
    for (fs::directory_iterator it(m_options.folder, error), end; !error && it != end; it.increment(error)) {
        if (auto parsed = ParseRotated(it->path(), m_options.fileStem)) rotated.push_back(std::move(*parsed));
    }
    if (rotated.size() <= m_options.keepRotated) return;
    // The stamp runs from year to second in fixed widths, so text order is time order. Counters
    // are compared as numbers, which puts 10 after 2.
    std::sort(rotated.begin(), rotated.end(), [](const RotatedName& a, const RotatedName& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.counter < b.counter;
    });
    const std::size_t excess = rotated.size() - m_options.keepRotated;
    for (std::size_t i = 0; i < excess; ++i) {
        std::error_code removeError;
        fs::remove(rotated[i].path, removeError);
        if (removeError) Warn("remove old log file `" + PathToUtf8(rotated[i].path) + "`", ErrorText(removeError));
    }
}

void InstallLogger(std::shared_ptr<Logger> logger) {
    std::lock_guard lock(FacadeMutex());
    FacadeLogger() = std::move(logger);
}

// Returned by value: the caller's share keeps the logger alive while it writes, even if another
// thread replaces it, and the facade lock is not held during the write.
std::shared_ptr<Logger> InstalledLogger() {
    std::lock_guard lock(FacadeMutex());
    return FacadeLogger() ? FacadeLogger() : ConsoleOnlyLogger();
}

bool LogEnabled(LogLevel level) {
    return InstalledLogger()->Enabled(level);
}

void Log(LogLevel level, std::string_view target, std::string_view message) {
    InstalledLogger()->Write(level, target, message);
}

// Makes control characters and Unicode line breaks visible, so one record stays on one line. Other
// bytes are copied unchanged, which keeps the remaining UTF-8 text intact.
std::string EscapeLogText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto hex = [&out](unsigned codePoint) { out += fmt::format("\\u{{{:x}}}", codePoint); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            hex(byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // For C2 80 to C2 9F the second byte equals the code point, so it can be printed
            // directly; `++i` consumes it.
            hex(static_cast<unsigned char>(text[++i]));  // U+0080 to U+009F, NEL among them
        } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
            // The two separators differ only in their third byte. Adding 2 here and 1 in the loop
            // header skips all three.
            hex(text[i + 2] == '\xA8' ? 0x2028 : 0x2029);
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

LogPlugin::LogPlugin(LoggerOptions options) : m_options(std::move(options)) {}

LogPlugin::~LogPlugin() {
    std::lock_guard lock(FacadeMutex());
    // The comparison leaves a logger that someone else installed later in place.
    if (m_logger && FacadeLogger() == m_logger) FacadeLogger().reset();
}

Status LogPlugin::Initialize(const AppHandle& handle) {
    LoggerOptions options = m_options;
    if (options.folder.empty()) {
        // Without a data folder the program still logs to standard output.
        auto dataDir = handle.LocalDataDirPath();
        if (dataDir) {
            options.folder = *dataDir / "logs";
        } else {
            Warn("resolve the log folder", dataDir.error());
        }
    }
    m_logger = std::make_shared<Logger>(std::move(options));
    InstallLogger(m_logger);
    return {};
}

bool LogPlugin::HandleCommand(const AppHandle&, std::string_view command, InvokeRequest& request,
                              Responder& responder) {
    if (command != "log") return false;
    // Returns true because a command with bad arguments has still been answered.
    const auto invalid = [&](std::string_view key, std::string_view reason) {
        responder.Reject(InvalidArgs(command, key, reason));
        return true;
    };
    const nlohmann::json* level = FindArg(request.args, "level");
    if (!level) return invalid("level", "missing");
    const auto parsedLevel = LevelFromArgument(*level);
    if (!parsedLevel) return invalid("level", "expected 1 to 5 or a level name");
    const nlohmann::json* message = FindArg(request.args, "message");
    if (!message || !message->is_string()) return invalid("message", "expected a string");
    std::string target = "webview";
    if (const nlohmann::json* location = FindArg(request.args, "location")) {
        if (!location->is_string()) return invalid("location", "expected a string");
        // Escaped like the message, since it comes from the page and lands in the same line.
        target += ":" + EscapeLogText(location->get_ref<const std::string&>());
    }
    const auto& logger = m_logger ? m_logger : InstalledLogger();
    // Escaped, so that a page cannot start lines of its own that look like anyone's.
    logger->Write(*parsedLevel, target, EscapeLogText(message->get_ref<const std::string&>()));
    responder.Resolve("null");
    return true;
}

}  // namespace pinnacove::framework
