#include "pellio/assets.h"

#include <QDir>

// Placeholder until the picture store lands.
namespace pellio {
AssetManager::AssetManager(const QString& dir) : data_dir(dir), images_dir(QDir(dir).filePath(QStringLiteral("images")))
{
    QDir().mkpath(images_dir);
}
}  // namespace pellio
