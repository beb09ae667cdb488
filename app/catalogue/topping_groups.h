#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace app::catalogue {

// The store's topping groups as the product form edits them. Each group is saved on its own; a save of
// a group whose earlier save is still out waits for it, so two quick saves of a new group make one group.
class ToppingGroups : public QObject {
    Q_OBJECT
public:
    struct Entry {
        int key = 0;        // stays with the group while others come and go
        Json group;
        bool dirty = false; // changed in the form since it was loaded or saved
        bool saving = false;
    };
    struct SaveOutcome {
        bool ok = false;
        QString error; // Thai, when not ok
        QString oldId; // the id before the save (a "temp_" one for a new group)
        QString newId;
    };

    explicit ToppingGroups(QObject *parent = nullptr);

    const std::vector<Entry> &entries() const { return _entries; }
    Entry *find(int key);
    bool anyDirty() const;

    // GET "/toppings"; replaces the list. Throws with the Thai reason.
    QCoro::Task<> fetch();
    // A new group with a temporary id; its key.
    int add(qint64 nowMs);
    void markDirty(int key);
    // POST "/toppings" upsert_group; the reply's id and choices replace the group's.
    QCoro::Task<SaveOutcome> save(int key);
    struct RemoveOutcome {
        std::optional<QString> error; // Thai, when the back end refused (the group stays)
        QString id;                   // the id the group had when it went
    };
    // POST "/toppings" delete_group for a stored group, then removes it; a temporary group goes at once.
    QCoro::Task<RemoveOutcome> remove(int key);

signals:
    void saveEnded(int key);

private:
    std::vector<Entry> _entries;
    int _nextKey = 1;
};

} // namespace app::catalogue
