/*
 * Allocates the main frame and returns it through its base-class pointer.
 */
#include "ui/main_frame_factory.h"

#include "ui/main_frame.h"

CWindowWnd* CreateMainFrame()
{
    return new CMainFrame();
}
