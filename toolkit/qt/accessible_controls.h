#pragma once
// What screen readers are told of the toolkit's windows and controls beyond Qt's own: a top-level
// window is a frame (a dialog when owned), a container with accrole="pagetablist" a page tab list
// and its options page tabs, selected while selected. Names come from the skin (accnameid,
// accname; see docs/toolkit-skin-format.md) and are set on the widgets as they are updated.

namespace toolkit {

// Installs the accessible interfaces of the toolkit's widgets. UI thread, once, after the
// application object exists.
void InstallAccessibleControls();

} // namespace toolkit
