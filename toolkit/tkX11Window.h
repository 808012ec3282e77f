// The X11/GLX side of the window: what the run loop needs from the X server
// beyond what freeglut offers. Pairs with tkAppRunner.cpp.
//  [X] a clear message and status 1 when no display can be opened
//  [X] a clear message and status 1 when the connection to the X server breaks
//  [X] swaps synced to the display (GLX_EXT/MESA/SGI_swap_control) where offered
//  [ ] any other windowing system
#pragma once

// Ends the process with a message and status 1 unless the X display named by
// DISPLAY can be opened. Checked before freeglut starts, which would otherwise
// end the process with a terse message of its own.
void tkX11RequireDisplay();

// From now on a broken connection to the X server ends the process through
// exit(1) after a message (once; a second break during that exit ends it at once).
void tkX11ExitOnLostDisplay();

// Asks the driver to wait for the display's refresh before each swap of the
// current GL window (swap interval 1). Does nothing where no swap control
// extension is offered, as under Xvfb.
void tkX11SyncSwapsToDisplay();
