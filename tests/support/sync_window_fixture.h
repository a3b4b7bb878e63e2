#pragma once

// Real main windows on data folders of their own that sync through one shared folder, as two
// computers would: "a" on the test's data folder, "b" on a second one.

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/sync/sync_service.h"
#include "pellio/ui/shell/app.h"
#include "support/app_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <nlohmann/json.hpp>

namespace pellio::testing {

class SyncTest : public ::testing::Test {
protected:
    // The folder the sync service keeps, shared by both windows.
    QString shared() const { return QDir(local_app_data()).filePath(QStringLiteral("shared")); }
    QString home_a() const { return local_app_data(); }
    QString home_b() const { return QDir(local_app_data()).filePath(QStringLiteral("b")); }
    static QString data_folder(const QString& home)
    {
        return QDir(home).filePath(QStringLiteral("voRNA_pro_pellio"));
    }

    // A window on the data folder under `home`; `settings` is written first when given.
    static App* open_window(const QString& home, const QByteArray& settings = {})
    {
        QDir().mkpath(data_folder(home));
        if (!settings.isEmpty()) {
            QFile f(QDir(data_folder(home)).filePath(QStringLiteral("settings.json")));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(settings);
        }
        const QByteArray before = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", home.toUtf8());
        auto* app = new App();
        qputenv("LOCALAPPDATA", before);
        pump(20);
        return app;
    }

    // Settings naming the shared folder.
    QByteArray syncing_settings() const
    {
        nlohmann::ordered_json j;
        j["sync_folder"] = shared().toStdString();
        return QByteArray::fromStdString(j.dump());
    }

    static nlohmann::ordered_json settings_of(const QString& home)
    {
        QFile f(QDir(data_folder(home)).filePath(QStringLiteral("settings.json")));
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    }

    static SyncService& sync(App* app) { return app->session()->sync(); }

    // The titles the window's links page shows, in its order.
    static QStringList titles(App* app)
    {
        QStringList out;
        const LinkListModel* model = AppTestAccess::links_page(app)->model();
        for (int i = 0; model->rows() && i < static_cast<int>(model->rows()->size()); ++i) {
            out << model->row(i).title;
        }
        return out;
    }

    static bool synced(App* app)
    {
        return !sync(app).running() && sync(app).status_text().startsWith(QStringLiteral("Last synced at "));
    }

    void TearDown() override
    {
        delete a.data();
        delete b.data();
        pump(5);
    }

    QPointer<App> a;
    QPointer<App> b;
};

}  // namespace pellio::testing
