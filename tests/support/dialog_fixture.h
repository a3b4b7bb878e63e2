/*
 * Builds an App before each test and destroys it afterwards, and gives the test body short ways to
 * the database and picture store of that window's session. The helpers that go through app work
 * only between SetUp and TearDown. Pictures made for a test go to a temporary folder of the
 * fixture, and error boxes are read back from the scripted seam.
 */
#pragma once

// The real main window on a fresh data folder, for the link dialog and category manager tests.

#include "pellio/core/storage/db.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "support/app_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

namespace pellio::testing {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new App();
        pump(20);
    }

    void TearDown() override
    {
        // If the test has already destroyed the window, the QPointer is null and the delete does
        // nothing.
        delete app.data();
        pump(5);
    }

    Database* db() { return &app->session()->library().db(); }
    AssetManager* assets() { return &app->session()->assets(); }

    QStringList image_files() const
    {
        return QDir(app->session()->assets().images_dir).entryList(QDir::Files);
    }

    // The name must match exactly, including case. A missing one marks the test as failed but lets
    // it run on with -1.
    qint64 category_id(const QString& name)
    {
        for (const CategoryRow& row : db()->list_categories()) {
            if (row.name == name) {
                return row.id;
            }
        }
        ADD_FAILURE() << "no category " << name.toStdString();
        return -1;
    }

    QStringList category_names()
    {
        QStringList names;
        for (const CategoryRow& row : db()->list_categories()) {
            names << row.name;
        }
        return names;
    }

    // A picture file outside the data folder.
    QString make_picture(const QString& name, int w = 40, int h = 40, QColor colour = Qt::red)
    {
        QImage image(w, h, QImage::Format_RGBA8888);
        image.fill(colour);
        QString path = QDir(files.path()).filePath(name);
        // The format is given outright, so the file holds a PNG whatever extension name has.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // A file with a picture's name that holds no picture.
    QString make_broken_picture(const QString& name)
    {
        QString path = QDir(files.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
        return path;
    }

    // A box with another title fails the test, yet its text is still returned.
    std::vector<QString> errors() const
    {
        std::vector<QString> out;
        for (const auto& call : scripted().calls_of(QStringLiteral("error"))) {
            EXPECT_EQ(call.title, "Error");
            out.push_back(call.text);
        }
        return out;
    }

    QPointer<App> app;
    QTemporaryDir files;
};

}  // namespace pellio::testing
