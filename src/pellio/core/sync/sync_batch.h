#pragma once

// Writes in short immediate transactions, so the window's own writes never wait long for sync.

#include "pellio/core/sync/sync_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <QElapsedTimer>
#include <optional>

namespace pellio::sync {

// A transaction ends after this many rows or this much time, whichever comes first: the window's
// own writes wait for it at most that long.
constexpr int BATCH_ROWS = 2000;
constexpr qint64 BATCH_MS = 20;

class SyncBatch {
public:
    explicit SyncBatch(SyncStore& store) : _store(store) {}
    ~SyncBatch() = default;  // an open transaction rolls back
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

    // Opens a transaction when none is; commits after BATCH_ROWS steps.
    void begin()
    {
        if (!_tx) {
            _tx.emplace(_store.db(), SQLite::TransactionBehavior::IMMEDIATE);
            _clock.start();
        }
    }
    void step()
    {
        if (++_count >= BATCH_ROWS || _clock.elapsed() >= BATCH_MS) {
            commit();
        }
    }
    void commit()
    {
        if (_tx) {
            _store.save_clock();
            _tx->commit();
            _tx.reset();
        }
        _count = 0;
    }

private:
    SyncStore& _store;
    std::optional<SQLite::Transaction> _tx;
    QElapsedTimer _clock;
    int _count = 0;
};

}  // namespace pellio::sync
