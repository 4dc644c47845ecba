// A fixture for the tests that run the real binary: the path CTest gives in DIGSITE_BIN (the test
// is skipped without it) and a fresh folder of the test's own, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

class BinaryTest : public ::testing::Test {
 protected:
  // `label` names the folder, as in /tmp/digsite-LABEL-PID-TESTNAME.
  explicit BinaryTest(std::string label) : label_(std::move(label)) {}

  void SetUp() override {
    const char* bin = std::getenv("DIGSITE_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "DIGSITE_BIN is not set (CTest sets it)";
    bin_ = bin;
    root_ = std::filesystem::temp_directory_path() /
            ("digsite-" + label_ + "-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }

  std::string bin_;
  std::filesystem::path root_;

 private:
  std::string label_;
};

}  // namespace test_support
