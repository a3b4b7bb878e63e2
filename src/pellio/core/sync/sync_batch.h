#pragma once

// Writes in short immediate transactions, so the window's own writes never wait long for sync.

#include "pellio/core/sync/sync_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <optional>

namespace pellio::sync {

// Rows per transaction: a few milliseconds of work each.
constexpr int BATCH_ROWS = 1000;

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
        }
    }
    void step()
    {
        if (++_count >= BATCH_ROWS) {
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
    int _count = 0;
};

}  // namespace pellio::sync
