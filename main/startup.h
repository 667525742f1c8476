// The start-up sequence of the tool, callable in-process by the tests.
#pragma once

// Creates the application and the three windows, runs the event loop until
// the main window closes, and returns 0 (also after a start-up failure).
int RunQuorvane(int argc, char** argv);
