#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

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

// The variables the system's temporary folder (QDir::tempPath) is read from: TMPDIR on Unix, TMP
// and TEMP on Windows.
QStringList temp_path_variables();

// The variable the home folder (QDir::homePath) is read from: HOME on Unix, USERPROFILE on Windows.
const char* home_variable();

// Points the system's temporary folder at `path` while it lives, then restores the variables.
class ScopedTempPath {
public:
    explicit ScopedTempPath(const QString& path);
    ~ScopedTempPath();
    ScopedTempPath(const ScopedTempPath&) = delete;
    ScopedTempPath& operator=(const ScopedTempPath&) = delete;

private:
    struct Saved {
        QByteArray name;
        bool was_set;
        QByteArray value;
    };
    std::vector<Saved> _saved;
};

// Runs the event loop until `done` returns true or `timeout_ms` passes; returns `done()`.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);

// Runs the event loop for about `ms` milliseconds.
void pump(int ms);

}  // namespace pellio::testing
