#pragma once
// The body of create_new_file: picks the destination folder, finds a free name by numbering and
// creates a folder, an empty text file or an Office document (from the application's ShellNew
// template when one is registered). Creation is exclusive: a name that another program takes
// between the free-name check and the creation is never written over; the next number is tried
// instead. An item whose write or copy fails is removed again. Runs on the main thread, inside
// one dispatcher call; every system call goes through NewFilePlatform.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/icon_records.h"

namespace pinnacove::new_file {

enum class CreatedAs : std::uint8_t { kFolder, kEmptyFile, kTemplate };
enum class Fallback : std::uint8_t { kNone, kEmptyFile, kBuiltInWorkbook };

struct NewFileKind {
    std::string_view kind;  // compared exactly, letter case included
    std::string_view base;
    std::string_view extension;  // with its dot, or empty
    CreatedAs createdAs;
    std::string_view templateExtension;  // without the dot, or empty
    Fallback fallback;
};

// The row of `kind`, or null for a kind the table does not have.
const NewFileKind* FindNewFileKind(std::string_view kind) noexcept;

// The name tried at `number`: 1 is base + extension, 2 to 4294967294 put " (n)" before the
// extension, anything above is base + extension + ".new".
inline constexpr std::uint32_t kLastNumber = 4294967294U;
std::string CandidateName(const NewFileKind& kind, std::uint64_t number);

// How creating one item at a path went.
enum class CreateOutcome : std::uint8_t { kCreated, kAlreadyExists, kFailed };
struct CreateAttempt {
    CreateOutcome outcome = CreateOutcome::kCreated;
    std::string error;  // the system's text, for kFailed
};

// Everything create_new_file asks of the system. Paths are UTF-8.
class NewFilePlatform {
public:
    virtual ~NewFilePlatform() = default;
    // An existing folder, links followed.
    virtual bool IsFolder(const std::string& path) = 0;
    // An existing file, links followed; a relative path is resolved against the current folder.
    virtual bool IsFile(const std::string& path) = 0;
    // Anything at all at the path (file, folder or link target); no access counts as nothing.
    virtual bool Exists(const std::string& path) = 0;
    virtual std::optional<std::string> DesktopFolder() = 0;
    virtual std::optional<std::string> ProfileFolder() = 0;
    // Creates the missing parents, then the last component itself, which must not exist yet.
    virtual CreateAttempt MakeFolder(const std::string& path) = 0;
    // A new file that must not exist yet, holding `bytes`; removed again when the write fails.
    virtual CreateAttempt MakeFile(const std::string& path, std::string_view bytes) = 0;
    // The system's copy of `source`, refusing an existing destination; a partial copy is removed.
    virtual CreateAttempt CopyTemplate(const std::string& source, const std::string& path) = 0;
    // A value under HKEY_CLASSES_ROOT read as text ("" names the default value); nothing when
    // the key cannot be opened or the value is missing or not text.
    virtual std::optional<std::string> ReadClassesRootText(const std::string& subKey, const std::string& value) = 0;
    // Nothing when the variable is unset or its value is not valid Unicode.
    virtual std::optional<std::string> Environment(const std::string& name) = 0;
};

NewFilePlatform& SystemNewFilePlatform();

// Expands %NAME% references, each time from the start of the text, so that references a value
// brings in are expanded too. Stops at the first pair whose name `lookup` does not know. A
// value that names itself would expand forever, so the rounds and the length are capped;
// at the cap the text is taken as it is.
inline constexpr int kMaxExpansionRounds = 32;
inline constexpr std::size_t kMaxExpandedUnits = 32767;  // UTF-16 units, the system's limit
std::string ExpandEnvironmentReferences(std::string text,
                                        const std::function<std::optional<std::string>(const std::string&)>& lookup);

// The registered ShellNew template of a template extension ("docx"), or nothing.
std::optional<std::string> FindShellNewTemplate(std::string_view extension, NewFilePlatform& platform);

// A spreadsheet with one empty sheet: a 2,189-byte ZIP of five stored parts.
const std::string& BuiltInWorkbook();

// `targetDirSetting` is the settings.json value of createFileTargetDir when it is a JSON string.
Result<records::NewFileResult> CreateNewFile(std::string_view kind, const std::optional<std::string>& targetDirSetting,
                                             NewFilePlatform& platform);

}  // namespace pinnacove::new_file
