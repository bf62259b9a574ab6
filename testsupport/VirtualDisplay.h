#pragma once

// Tests that need a display (a real window, a GL context, the GL renderer's
// name) start with
//     ASSERT_TRUE(VirtualDisplay::require());
// That marks them, and lets them run wherever tests are started: under
// tools/test.sh, a bare ctest or the test program itself. With DISPLAY set it
// does nothing; without, it starts one private virtual X server (Xvfb) for the
// test process on a display number it locks as X servers do (so tests in
// other network namespaces never share it), and ends it when the process
// exits. False when no server could be started.
class VirtualDisplay {
public:
    static bool require();
};
