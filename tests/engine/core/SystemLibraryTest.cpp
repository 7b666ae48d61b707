#include "engine/base/SystemLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/Harness.h"

namespace {

using Abs = int(int);

// A library that is not there, or lacks a function, says what the player loses and is not
// complete; the functions it does have are found.
TEST(SystemLibrary, MissingLibrariesAndFunctionsAreLoggedAndLeaveItIncomplete) {
    test::LogCapture log;
    eng::SystemLibrary absent("libnot-here.so.9", "audio", "sound is off");
    Abs* abs = nullptr;
    absent.bind(abs, "abs");
    EXPECT_FALSE(absent.complete());
    EXPECT_EQ(abs, nullptr);
    ASSERT_EQ(log.lines().size(), 1u) << "one line for the library, none for each function";
    EXPECT_EQ(log.lines()[0].rfind("audio: cannot open libnot-here.so.9 (", 0), 0u);
    EXPECT_NE(log.lines()[0].find("; sound is off"), std::string::npos);

    eng::SystemLibrary libc("libc.so.6", "http", "no request can be made");
    libc.bind(abs, "abs");
    ASSERT_NE(abs, nullptr);
    EXPECT_EQ(abs(-7), 7);
    EXPECT_TRUE(libc.complete());
    Abs* missing = &std::abs;
    libc.bind(missing, "no_such_function_here");
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(libc.complete());
    EXPECT_EQ(log.lines().back(),
              "http: libc.so.6 has no no_such_function_here; no request can be made");
}

}  // namespace
