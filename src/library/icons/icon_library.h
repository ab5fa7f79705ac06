#pragma once
// The icon library's operations: the two icon lists, the automatic-icon refresh, creating,
// editing and importing entries, the edit source, importing dropped paths, hiding, showing,
// deleting and the invalid-icon scan. Each takes a LibraryContext; each read-change-write of the
// library file holds LibraryFileMutex() only around the read, the change and the write, with
// rendering and shortcut work done outside it and re-checked against a fresh read. Blocking;
// any thread.
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "library/icons/library_context.h"
#include "library/icons/snapshot_store.h"
#include "records/icon_records.h"

namespace pinnacove::icons {

// ---- records and lists ----
Result<SnapshotIconItem> NewIconItem(const LibraryContext& context, const EntryProfile& profile, IconKind kind,
                                     std::uint64_t displayOrder);
Result<IconSnapshot> RefreshIconCache(const LibraryContext& context);
std::vector<records::IconListItem> BuildIconList(const LibraryContext& context,
                                                 const std::vector<SnapshotIconItem>& items);
std::vector<records::IconManagerItem> BuildIconManagerList(const LibraryContext& context,
                                                           const std::vector<SnapshotIconItem>& items);
// The two lists, or the error that kept the library from being read or refreshed.
Result<std::vector<records::IconListItem>> ListIcons(const LibraryContext& context, std::uint32_t iconSize);
Result<std::vector<records::IconManagerItem>> ListIconManagerItems(const LibraryContext& context,
                                                                   std::uint32_t iconSize);
// For callers that go on without the library (the assistant): a failure is printed and gives
// an empty list.
std::vector<records::IconListItem> GetIcons(const LibraryContext& context, std::uint32_t iconSize);
void RemoveUncommittedIconCache(const LibraryContext& context, const std::string& relativePath);

// ---- creating, editing, importing ----
Result<records::ImportStats> CreateIconEntry(const LibraryContext& context, const records::CreateIconEntryInput& input);
Status UpdateIconEntry(const LibraryContext& context, const records::UpdateIconEntryInput& input);
Result<records::ImportStats> ImportAppEntries(const LibraryContext& context,
                                              const std::vector<records::CreateIconEntryInput>& entries);
Result<std::string> GetIconEditSource(const LibraryContext& context, const std::string& id);
Result<records::ImportStats> ImportDroppedPaths(const LibraryContext& context, const std::vector<std::string>& paths);

// ---- hiding, showing, deleting, checking ----
Result<std::uint64_t> SetIconsHidden(const LibraryContext& context, const std::vector<std::string>& ids, bool hidden);

struct DeleteSourceSettings {
    bool deleteIconSourceFile = false;
    bool deleteNewFileSource = false;
};

// Moves the user's source files of deleted entries to the Recycle Bin, all in one call.
class SourceRecycler {
public:
    virtual ~SourceRecycler() = default;
    virtual Status Recycle(const std::vector<std::string>& absolutePaths) = 0;
};
SourceRecycler& SystemSourceRecycler();

// `settings` is asked only when some item is removed.
Result<std::uint64_t> DeleteIcons(const LibraryContext& context, const std::vector<std::string>& ids,
                                  const std::function<DeleteSourceSettings()>& settings, SourceRecycler& recycler);
std::optional<records::InvalidIconReason> ClassifyInvalidIcon(const SnapshotIconItem& item);
Result<std::vector<records::InvalidIconEntry>> ScanInvalidIcons(const LibraryContext& context);

// A path the shell may be asked to recycle: absolute, below a drive or share root (never the
// root itself), without "." or ".." components and without the wildcards the shell's file
// operation would expand.
bool IsRecyclablePath(const std::string& path);

// Which paths of removed items may go to the Recycle Bin (never shell targets, web addresses,
// relative paths, drive roots or anything in the entries folder).
std::vector<std::string> ChooseSourcesToRecycle(const std::vector<SnapshotIconItem>& removed,
                                                const std::filesystem::path& entriesDir,
                                                const DeleteSourceSettings& settings);

}  // namespace pinnacove::icons
