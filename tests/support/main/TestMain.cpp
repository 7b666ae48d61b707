// The test programs' main: GoogleTest's own, plus a watchdog for one test at a time.
//
// CTest may run a whole share of a program's tests in one process (GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX, see tests/CMakeLists.txt), so its time-out covers the share, not a test.
// PAW_TEST_TIMEOUT=<seconds> gives each test its own limit again: a test still running when
// it runs out is named on stderr and the program ends with a failure at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit) {
        std::thread([this] { watch(); }).detach();
    }

    void started(const std::string& test) {
        std::lock_guard<std::mutex> lock(mutex_);
        test_ = test;
        deadline_ = std::chrono::steady_clock::now() + limit_;
        running_ = true;
        changed_.notify_all();
    }

    void ended() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!running_) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
                       running_ && std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "\n[  TIMEOUT ] %s ran past %lld s\n", test_.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(124);
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point deadline_;
    std::string test_;
    bool running_ = false;
};

// GoogleTest deletes its listeners at exit; the watchdog itself lives on with its thread.
class WatchdogListener : public ::testing::EmptyTestEventListener {
public:
    explicit WatchdogListener(Watchdog* dog) : dog_(dog) {}
    void OnTestStart(const ::testing::TestInfo& info) override {
        dog_->started(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { dog_->ended(); }

private:
    Watchdog* dog_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* limit = std::getenv("PAW_TEST_TIMEOUT")) {
        const long seconds = std::strtol(limit, nullptr, 10);
        if (seconds > 0) {
            static Watchdog* const dog = new Watchdog(std::chrono::seconds(seconds));
            ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener(dog));
        }
    }
    return RUN_ALL_TESTS();
}
