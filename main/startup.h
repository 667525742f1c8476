// The start-up sequence of the tool, callable in-process by the tests.
#pragma once

// Reads the command line ([PICTURE], --help, --version), creates the
// application and the three windows, opens PICTURE when given, runs the event
// loop until the main window closes, and returns 0 (also after a start-up
// failure), or 2 for a command line it cannot read.
int RunQuorvane(int argc, char** argv);

// Sets up the application object already made (its title and help file) and
// creates the three windows, as RunQuorvane does before its event loop. The
// tests start the tool this way. False when start-up ended the tool (no
// template).
bool CreateQuorvaneWindows();
