// The camera services failure path, seen from outside: servicesFailApp (path in
// SERVICES_FAIL_APP) says why, ends with status 0, and the toolkit's exit
// handler has called the application's exit() and destroyed it. Needs DISPLAY.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(CameraServices, FailureEndsTheProgramThroughItsExitPath) {
    FILE* app = popen(SERVICES_FAIL_APP, "r");
    ASSERT_NE(app, nullptr);
    std::string out;
    char chunk[256];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, app)) > 0;) out.append(chunk, n);
    const int status = pclose(app);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out,
              "1 setup\n"
              "[camera] cannot start the camera services; the program ends\n"
              "2 exit\n"
              "3 app destroyed\n");
}
