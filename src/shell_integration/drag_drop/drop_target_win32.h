#pragma once
// The OLE drop target of the launchpad: NativeDropTarget on the main window and on each child
// window it has when the window is created, reporting accepted drags to a DragEventSink.
// Main thread only: OLE calls the targets on the thread that registered them. Windows only.
#include <windows.h>

#include <ole2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/win32/handles.h"
#include "framework/window/window_manager.h"
#include "shell_integration/drag_drop/drop_items.h"

namespace pinnacove::drag_drop {

// Revokes the previous installation, then registers the window and every child window it has
// now. OLE is initialised on the calling thread before the first installation
// (RegisterDragDrop refuses a thread that only joined a COM apartment) and stays so until
// ShutdownDropTargets. The number of registered windows, or
// "No WebView drag-drop target was found".
Result<std::size_t> InstallDropTargets(HWND mainWindow, DragEventSink sink);

// The main window's handle through the window manager, then InstallDropTargets.
Status InstallMainWindowDropTargets(framework::WindowManager& windows, const std::string& label, DragEventSink sink);

// Revokes every window of the latest installation and releases its targets.
void RevokeDropTargets();

// At exit: revokes the targets and balances the OLE initialisation.
void ShutdownDropTargets();

// The target of the latest installation on `window` (a new reference), or none.
win32::ComPtr<IDropTarget> InstalledDropTarget(HWND window);

// The items of a data object: shell items first, then CF_HDROP files, one per lower-cased
// path; nothing when no item could be read.
std::optional<std::vector<records::NativeFileDragItem>> ReadDropData(IDataObject* data);

}  // namespace pinnacove::drag_drop
