/*
 * Runs a real App for each test and works it through its own widgets, while free functions write
 * and read settings.json in the running test's data folder. The path comes from local_app_data(),
 * so these helpers rely on the test listener having set that folder first. The fixture builds the
 * window before the test body runs, opens the dialog with a button click and finds its controls by
 * object name.
 */
#pragma once

// The real main window on a fresh data folder, with helpers to open the settings dialog and read
// the settings file.

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/styled_button.h"
#include "support/app_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <nlohmann/json.hpp>

namespace pellio::testing {

inline QString data_folder()
{
    return QDir(local_app_data()).filePath(QStringLiteral("voRNA_pro_pellio"));
}

// Returns void because ASSERT_TRUE needs it; a failed open leaves this helper, but the calling
// test goes on.
inline void write_settings(const QByteArray& json)
{
    QDir().mkpath(data_folder());
    QFile f(QDir(data_folder()).filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
}

inline QByteArray read_settings()
{
    QFile f(QDir(data_folder()).filePath(QStringLiteral("settings.json")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With exceptions off, a missing, empty or malformed file gives a discarded value, so check
// is_discarded() before reading keys.
inline nlohmann::ordered_json settings_json()
{
    return nlohmann::ordered_json::parse(read_settings().toStdString(), nullptr, false);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new App();
        pump(20);
    }

    void TearDown() override
    {
        // The QPointer is null if the window is already gone, and deleting null does nothing; the
        // pump then runs deletions still queued.
        delete app.data();
        pump(5);
    }

    // Opens the dialog from the sidebar's settings button, as a user does.
    SettingsDialog* open_dialog()
    {
        AppTestAccess::btn_settings(app)->click();
        auto* dialog = app->findChild<SettingsDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr) {
            EXPECT_TRUE(dialog->isVisible());
        }
        return dialog;
    }

    template <class W>
    static W* part(QWidget* dialog, const char* name)
    {
        auto* w = dialog->findChild<W*>(QString::fromLatin1(name));
        // ASSERT cannot be used in a function that returns a value, so a missing control is
        // recorded as a failure and null is returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QComboBox* lang_opt(QWidget* d) { return part<QComboBox>(d, "lang_opt"); }
    static QComboBox* theme_opt(QWidget* d) { return part<QComboBox>(d, "theme_opt"); }
    static NeonButton* update_button(QWidget* d) { return part<NeonButton>(d, "btn_check_updates"); }

    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out << box->itemText(i);
        }
        return out;
    }

    // A choice made in an option menu, as the user makes it.
    static void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt keeps activated() for a choice made by the user and setCurrentIndex() does not emit
        // it, so it is sent by hand.
        emit box->activated(index);
    }

    QPointer<App> app;
};

}  // namespace pellio::testing
