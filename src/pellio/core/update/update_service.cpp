#include "pellio/core/update/update_service.h"

#include "pellio/core/foundation/app_settings.h"
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/settings_keys.h"
#include "pellio/core/net/http.h"

#include <QDateTime>
#include <stdexcept>

namespace pellio {

namespace {

struct CheckOutcome {
    UpdateInfo info;
    bool newer = false;
};

}  // namespace

UpdateService::UpdateService(AppSettings& settings, QObject* parent) : QObject(parent), _settings(settings)
{
    setObjectName(QStringLiteral("update_service"));
}

UpdateService::~UpdateService()
{
    shutdown();
}

void UpdateService::shutdown()
{
    _jobs.shut();
}

UpdateTrust UpdateService::_trust() const
{
    UpdateTrust trust;
    trust.keys = _keys;
    trust.newest_issued_at = _settings.value(UPDATE_ISSUED_AT_SETTING).toLongLong();
    trust.now = QDateTime::currentSecsSinceEpoch();
    return trust;
}

void UpdateService::_accept(const UpdateInfo& info)
{
    // Remembered once it has passed every check, so no older manifest is taken again.
    if (info.signed_issued_at && *info.signed_issued_at > _trust().newest_issued_at) {
        _settings.set(UPDATE_ISSUED_AT_SETTING, QString::number(*info.signed_issued_at));
    }
}

void UpdateService::check()
{
    _jobs.run(
        this,
        [url = _check_url, limits = _limits, trust = _trust()](const JobControl& control) {
            // A cancelled exchange ends in an error like any other; its outcome is then dropped.
            const HttpCancelScope scope(control.cancel_flag());
            CheckOutcome outcome;
            outcome.info = check_for_updates(url, limits, trust);
            outcome.newer = is_newer_version(outcome.info.latest_version, trust.current_version);
            return outcome;
        },
        [this](const CheckOutcome& outcome) {
            _accept(outcome.info);
            emit check_done(outcome.info, outcome.newer);
        },
        [this](const QString& text) { emit check_failed(text); });
}

void UpdateService::download(const UpdateInfo& info)
{
    const qint64 total = info.size_bytes.value_or(-1);
    _jobs.run(
        this,
        [this, info, total, limits = _limits](const JobControl& control) {
            const HttpCancelScope scope(control.cancel_flag());
            const auto progress = [this, &control, total](qint64 received) {
                control.post([this, received, total] { emit download_progress(received, total); });
            };
            // A signed manifest's size is exact: reading stops there, and a shorter file fails.
            QString path = download_update(info.download_url, 30, info.size_bytes, limits, progress,
                                           info.signed_issued_at.has_value());
            // A signed manifest always carries its digest; an unsigned answer without one is
            // trusted as is, in a build without keys.
            if (info.sha256) {
                verify_installer_sha256(path, info.sha256);
            }
            return path;
        },
        [this](const QString& path) { emit digest_verified(path); },
        [this](const QString& text) { emit download_failed(text); }, Background::Where::own_thread);
}

void UpdateService::hand_over(const QString& installer_path)
{
    try {
        launch_installer_and_restart(installer_path);
    } catch (const std::exception& e) {
        emit hand_over_failed(QString::fromUtf8(e.what()));
        return;
    }
    emit handed_over();
}

}  // namespace pellio
