// Runs the GL tests in one 680 by 520 window, opened before the first test, with
// its context current throughout.
#include <gtest/gtest.h>

#include "tkAppRunner.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tkSetupOpenGL(680, 520, TK_WINDOW);
    return RUN_ALL_TESTS();
}
