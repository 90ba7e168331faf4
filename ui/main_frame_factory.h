#pragma once
// Construction of the program's main frame, so that start-up does not depend on its class.

class CWindowWnd;

// Constructs the main frame object (not yet its window). Start-up creates, centres and shows its
// window and never deletes it: the frame deletes itself when its window is gone.
CWindowWnd* CreateMainFrame();
