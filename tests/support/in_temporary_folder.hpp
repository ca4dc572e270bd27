#pragma once
// A test fixture whose tests each run inside a fresh temporary folder, the
// working folder for the test's length, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace quellin {

class InTemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        folder_ = std::filesystem::temp_directory_path() / ("quellin-test-" + std::to_string(seed()));
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;

private:
    std::filesystem::path previous_;
};

}  // namespace quellin
