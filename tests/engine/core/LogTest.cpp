/*
 * Checks that a formatted log line arrives whole whatever its length, and that a missing asset is
 * logged and counted once for each pair of kind and name.
 */
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Harness.h"

namespace {

TEST(Log, LongFormattedLinesArriveWhole) {
    // The text runs past 5,000 characters and holds line breaks, so cutting it short or splitting
    // it would show.
    const std::string headers = "HTTP/1.1 200 OK\r\n" + std::string(5000, 'x') + "\r\nDate: now";
    test::LogCapture log;
    eng::log("resolveNetworkTime %s", headers.c_str());
    eng::log("loadingpro %d", 2);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "resolveNetworkTime " + headers);
    EXPECT_EQ(log.lines()[1], "loadingpro 2");
}

TEST(Log, EachMissingNameIsLoggedOnceAndCounted) {
    // The tally is shared, so names left over would change both results.
    eng::MissingAssets::reset();
    test::LogCapture log;
    eng::MissingAssets::report("sound", "btn.mp3");
    eng::MissingAssets::report("frame", "btn.mp3");
    eng::MissingAssets::report("sound", "btn.mp3");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"missing: sound btn.mp3", "missing: frame btn.mp3"}));
    EXPECT_EQ(eng::MissingAssets::count(), 2u);
    eng::MissingAssets::reset();
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

}  // namespace
