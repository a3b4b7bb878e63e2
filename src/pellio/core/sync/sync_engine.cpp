#include "pellio/core/sync/sync_engine.h"

#include <QDateTime>

namespace pellio {

SyncEngine::SyncEngine(QString db_path, QString data_dir, QString folder, QString device_id,
                       std::function<qint64()> now_ms)
    : _db_path(std::move(db_path)),
      _data_dir(std::move(data_dir)),
      _folder(std::move(folder)),
      _device_id(std::move(device_id)),
      _now_ms(now_ms ? std::move(now_ms) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

SyncEngine::~SyncEngine() = default;

SyncOutcome SyncEngine::run(const SyncRequest& /*request*/, const std::atomic<bool>* /*cancel*/)
{
    SyncOutcome outcome;
    outcome.problem = SyncOutcome::Problem::other;
    outcome.detail = QStringLiteral("not yet");
    return outcome;
}

}  // namespace pellio
