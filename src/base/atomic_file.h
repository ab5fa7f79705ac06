#pragma once
// Whole-file replacement that never leaves a half-written file behind: readers see the old
// contents or the new ones, also after a power cut. Every whole-file write of the program goes
// through here. Any thread; two writers of one target must be serialised by their caller.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove {

enum class AtomicWriteStep { kCreateTemporary, kWriteTemporary, kFlushTemporary, kReplaceTarget };

struct AtomicWriteFailure {
    AtomicWriteStep step;
    std::string cause;  // "<system message> (os error <code>)"
};

// Creates `temporary` (which must not exist yet), writes `contents`, flushes it to the disk
// and renames it over `target`, retrying for a moment while another process holds `target`
// open (a virus scanner, an indexer). On failure `temporary` is removed and `target` is as it
// was. Nothing on success.
std::optional<AtomicWriteFailure> ReplaceFileContents(const std::filesystem::path& target,
                                                      const std::filesystem::path& temporary,
                                                      std::string_view contents);

// The same with a temporary file named beside `target`, creating the parent folder first.
// Errors: "cannot create folder `<folder>`: <cause>", "cannot create `<temporary>`: <cause>",
// "cannot write `<temporary>`: <cause>", "cannot replace `<target>`: <cause>".
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view contents);

}  // namespace pinnacove
