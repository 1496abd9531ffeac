/*
 * Gives each test its own folder and a path inside it, so that several stores can open the same
 * file by calling File() again.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace prefstest {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string then holds the real path.
        std::string tmpl = (std::filesystem::temp_directory_path() / "prefs-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path File(const std::string& name = "prefs.db") const { return dir_ / name; }

    std::filesystem::path dir_;
};

}  // namespace prefstest
