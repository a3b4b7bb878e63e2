#pragma once

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace pellio::testing {

// Before each test: LOCALAPPDATA points at a new temporary folder, the language is English, the
// palette dark, and a fresh scripted seam is installed.
class FreshStateListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;

private:
    std::unique_ptr<QTemporaryDir> _dir;
};

// The LOCALAPPDATA folder of the running test.
QString local_app_data();

// Runs the event loop until `done` returns true or `timeout_ms` passes; returns `done()`.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);

// Runs the event loop for about `ms` milliseconds.
void pump(int ms);

}  // namespace pellio::testing
